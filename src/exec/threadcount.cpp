/*
 * Parses thread settings from text and picks a default count from the processors. Both readers
 * walk the digits by hand and write their result only once the whole text has passed; on failure
 * only `why` changes.
 */
#include "exec/threadcount.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "exec/workers.h"

namespace fluid {

bool readthreadcount(const char* text, int& threads, std::string& why) {
    const int most = workers::canthread ? workers::most : 1;
    int n = 0;
    const char* c = text == nullptr ? "" : text;
    // Digits past the most are not read on: a count that long is refused
    // all the same, and n stays far from overflowing.
    for (; *c >= '0' && *c <= '9' && n <= workers::most; ++c) n = n * 10 + (*c - '0');
    if (text == nullptr) {
        why = "--threads needs a count, a whole number from 1 to " + std::to_string(most);
        return false;
    }
    // No digit read leaves c at text, so "", "-2" and "+4" fail; a leftover character fails "4x".
    if (c == text || *c != '\0' || n < 1 || n > most) {
        why = "--threads wants a whole number from 1 to " + std::to_string(most) + ", not '" + text + "'";
        return false;
    }
    threads = n;
    return true;
}

// Halving rounds down: 5 gives 2, 0 or 1 is raised to 1, 32 is cut to 8.
int defaultthreadsfor(int processors) { return std::clamp(processors / 2, 1, defaultthreadsmost); }

bool readthreadsfrom(std::int32_t& from, std::string& why) {
    const char* text = std::getenv("FLUID_THREADS_FROM");
    if (text == nullptr) return true;
    std::int64_t n = 0;
    const char* c = text;
    // The bound is tested before each digit, so n stays below 2^35, which needs the 64-bit type.
    for (; *c >= '0' && *c <= '9' && n <= INT32_MAX; ++c) n = n * 10 + (*c - '0');
    if (c == text || *c != '\0' || n > INT32_MAX) {
        why = std::string("FLUID_THREADS_FROM wants a whole number of particles, not '") + text + "'";
        return false;
    }
    from = static_cast<std::int32_t>(n);
    return true;
}

int defaultthreadcount() {
    if (!workers::canthread) return 1;
    return defaultthreadsfor(processors());
}

}  // namespace fluid

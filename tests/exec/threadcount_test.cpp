// The thread count as the programs read and default it.
#include <gtest/gtest.h>

#include <string>

#include "exec/threadcount.h"
#include "exec/workers.h"

namespace fluid::testing {
namespace {

// The programs' default: half the processors, one on two cores (and where
// the count is unknown), never more than eight.
TEST(threadcount, the_default_is_half_the_processors_from_one_to_eight) {
    const struct {
        int processors, threads;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {15, 7}, {16, 8}, {17, 8}, {256, 8}};
    for (const auto& c : cases) EXPECT_EQ(defaultthreadsfor(c.processors), c.threads) << c.processors;
    const int threads = defaultthreadcount();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, workers::canthread ? defaultthreadsmost : 1);
}

// The value of --threads as every program reads it, and the words of its
// refusal, which each program puts after its name or before its pointer to
// --help.
TEST(threadcount, a_thread_count_is_a_whole_number_from_one_to_the_most) {
    const std::string most = std::to_string(workers::canthread ? workers::most : 1);
    const struct {
        const char* text;
        int threads;  // 0: refused
    } cases[] = {{"1", 1},     {"2", 2},      {"08", 8},  {"64", 64},  {"65", 0},         {"0", 0},
                 {"", 0},      {nullptr, 0},  {"3x", 0},  {" 3", 0},   {"-1", 0},         {"+2", 0},
                 {"1000", 0},  {"99999999999999999999", 0}, {"4.0", 0}, {"0064", 64}};
    for (const auto& c : cases) {
        const char* shown = c.text == nullptr ? "(none)" : c.text;
        const int want = c.threads > 1 && !workers::canthread ? 0 : c.threads;
        int threads = -7;
        std::string why;
        const bool read = readthreadcount(c.text, threads, why);
        EXPECT_EQ(read, want != 0) << shown;
        if (read) {
            EXPECT_EQ(threads, want) << shown;
            EXPECT_EQ(why, "") << shown;
        } else {
            EXPECT_EQ(threads, -7) << shown << ": left as it was";
            EXPECT_EQ(why, c.text == nullptr ? "--threads needs a count, a whole number from 1 to " + most
                                             : "--threads wants a whole number from 1 to " + most + ", not '" +
                                                   c.text + "'")
                << shown;
        }
    }
}

}  // namespace
}  // namespace fluid::testing

// The thread count as the programs take it: the value of --threads and the
// count they run on when not told. The window, the runner and the
// benchmarks read it here, so that one count means the same to all.
#pragma once

#include <cstdint>
#include <string>

namespace fluid {

// Reads a thread count: a whole number in decimal from 1 to workers::most,
// or 1 where the build cannot start threads (workers::canthread). Returns
// false for anything else, `why` then saying what is wanted and what was
// given, in the words every program uses: "--threads wants a whole number
// from 1 to 64, not 'x'", or for `text` null (the value is missing)
// "--threads needs a count, a whole number from 1 to 64".
bool readthreadcount(const char* text, int& threads, std::string& why);

// The processors this process may run on (0 when unknown; 1 where the
// build cannot start threads).
int processors();

// The count the programs run on when not told: defaultthreadsfor the
// processors, 1 where the build cannot start threads.
int defaultthreadcount();

// Half the processors, at least 1 and at most defaultthreadsmost: on two
// cores the fluid keeps to one and leaves the other to the drawing (Mesa's
// software renderer draws on every core it finds) and the rest of the
// system; on more, each further thread gains less than the one before and
// spends more processor time waiting at the ends of the passes.
inline constexpr int defaultthreadsmost = 8;
int defaultthreadsfor(int processors);

// The particle count from which the steps take their threads
// (stepcontext::threadsfrom), as the environment variable
// FLUID_THREADS_FROM gives it: a whole number in decimal, 0 for every
// scene. Unset, `from` keeps its value. Returns false, `why` saying what
// is wanted, for anything else. The thread-count tests set it to 0, so
// that their small scenes run on every thread.
bool readthreadsfrom(std::int32_t& from, std::string& why);

}  // namespace fluid

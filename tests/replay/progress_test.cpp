// The runner's progress line.
#include <gtest/gtest.h>

#include <cstdint>

#include "tools/replay/progress.h"

namespace fluid::testing {
namespace {

// Formats fixed counts and rates into progress text and compares whole strings, so wording, the
// singular "particle" and rounding are all pinned.
TEST(progress, frames_particles_rate_and_time_left) {
    // Time left rounds up: 540 frames at 2.5 a second are 216 seconds, 0:03:36, and 1 at 59.6
    // still shows 0:00:01. Rate 0 drops both rate and time.
    struct {
        std::int64_t done, all, particles;
        double rate;
        const char* want;
    } cases[] = {
        {1200, 2000000000, 1000, 480, "frame 1200 of 2000000000, 1000 particles, 480 frames/s, 1157:24:25 left"},
        {60, 600, 1, 2.5, "frame 60 of 600, 1 particle, 2.5 frames/s, 0:03:36 left"},
        {599, 600, 50000, 59.6, "frame 599 of 600, 50000 particles, 60 frames/s, 0:00:01 left"},
        {600, 600, 0, 1000, "frame 600 of 600, 0 particles, 1000 frames/s, 0:00:00 left"},
        {10, 600, 7, 0, "frame 10 of 600, 7 particles"},
    };
    for (const auto& c : cases) EXPECT_EQ(fluid::replay::progressline(c.done, c.all, c.particles, c.rate), c.want);
}

}  // namespace
}  // namespace fluid::testing

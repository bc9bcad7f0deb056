#include "platform/pacer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using fluid::platform::msbetween;
using fluid::platform::pacer;

// Time moves only when the frame works or the pacer sleeps.
class fakeclock final : public fluid::platform::clock {
public:
    explicit fakeclock(std::uint32_t start) : now_(start) {}
    std::uint32_t now() override { return now_; }
    void sleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now_ += ms;
    }
    void work(std::uint32_t ms) { now_ += ms; }

    std::uint32_t now_;
    std::vector<std::uint32_t> sleeps;
};

// Runs frames that each take `work[i]` ms and returns the gaps between the
// moments they were shown.
std::vector<std::int32_t> gaps(fakeclock& c, pacer& p, const std::vector<std::uint32_t>& work) {
    std::vector<std::int32_t> out;
    std::uint32_t shown = c.now();
    for (std::uint32_t w : work) {
        c.work(w);
        p.wait();
        out.push_back(msbetween(shown, c.now()));
        shown = c.now();
    }
    return out;
}

TEST(pacer, SixtyQuickFramesTakeExactlyOneSecondIn16And17msSlots) {
    for (std::uint32_t work : {0u, 5u, 15u}) {
        fakeclock c(1000);
        pacer p(c, 60);
        const auto g = gaps(c, p, std::vector<std::uint32_t>(120, work));
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i], i % 3 == 0 ? 16 : 17) << "frame " << i << " work " << work;
        EXPECT_EQ(std::accumulate(g.begin(), g.begin() + 60, 0), 1000);
        EXPECT_EQ(c.now(), 3000u);
    }
}

TEST(pacer, LateFrameIsShownAtOnceAndTheScheduleRestartsFromIt) {
    fakeclock c(0);
    pacer p(c, 60);
    // Frames 0-2 on time, frame 3 takes 30 ms, then quick frames again.
    const auto g = gaps(c, p, {1, 1, 1, 30, 1, 1, 1, 1});
    EXPECT_EQ(g[3], 30);  // no sleep on top of the overrun
    EXPECT_EQ(c.sleeps.size(), 7u);
    // No catch-up burst: every later frame gets a full slot after the late one.
    for (std::size_t i = 4; i < g.size(); ++i) {
        EXPECT_GE(g[i], 16) << i;
        EXPECT_LE(g[i], 17) << i;
    }
    EXPECT_EQ(p.deadline(), c.now());
}

TEST(pacer, FrameExactlyOnTimeDoesNotSleepOrShiftTheSchedule) {
    fakeclock c(0);
    pacer p(c, 60);
    const auto g = gaps(c, p, {16, 17, 17, 16});
    EXPECT_EQ(g, (std::vector<std::int32_t>{16, 17, 17, 16}));
    EXPECT_TRUE(c.sleeps.empty());
}

TEST(pacer, StallOfSecondsIsFollowedByOrdinaryPacing) {
    fakeclock c(500);
    pacer p(c, 60);
    const auto g = gaps(c, p, {2, 7000, 0, 0, 0});
    EXPECT_EQ(g[1], 7000);
    for (std::size_t i = 2; i < g.size(); ++i) {
        EXPECT_GE(g[i], 16);
        EXPECT_LE(g[i], 17);
    }
}

TEST(pacer, ClockWrapPast2To32ChangesNothing) {
    // Starting 40 ms before the wrap: the deadlines cross it within 3 frames.
    fakeclock c(0xFFFFFFFFu - 40u);
    pacer p(c, 60);
    const auto g = gaps(c, p, std::vector<std::uint32_t>(60, 3));
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i], i % 3 == 0 ? 16 : 17) << i;
    for (std::uint32_t s : c.sleeps) EXPECT_LE(s, 17u);
    EXPECT_EQ(c.now(), 0xFFFFFFFFu - 40u + 1000u);  // wrapped round to 959

    // A late frame across the wrap is late, not four billion ms early.
    fakeclock d(0xFFFFFFF0u);
    pacer q(d, 60);
    d.work(50);
    q.wait();
    EXPECT_TRUE(d.sleeps.empty());
    EXPECT_EQ(q.deadline(), 0xFFFFFFF0u + 50u);
}

TEST(pacer, ClockDifferencesAreTwosComplement) {
    struct row {
        std::uint32_t from, to;
        std::int32_t diff;
    };
    for (const row& r : {row{0, 16, 16}, row{16, 0, -16}, row{0xFFFFFFF0u, 0x10u, 32}, row{0x10u, 0xFFFFFFF0u, -32},
                         row{0, 0x7FFFFFFFu, 0x7FFFFFFF}})
        EXPECT_EQ(msbetween(r.from, r.to), r.diff) << r.from << " -> " << r.to;
}

// A display that calls due() at each of its frames, `hz` a second (times
// read from the millisecond clock, so truncated), with frame k delayed by
// `late(k)` ms; returns the frames that took a step.
template <typename Late>
std::vector<bool> display(fakeclock& c, pacer& p, double hz, int frames, Late late) {
    const std::uint32_t start = c.now();
    std::vector<bool> stepped;
    for (int k = 0; k < frames; ++k) {
        const double at = k * 1000.0 / hz + late(k);
        c.now_ = start + static_cast<std::uint32_t>(at);
        stepped.push_back(p.due());
    }
    return stepped;
}

int steps(const std::vector<bool>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int n = 0;
    for (std::size_t i = from; i < s.size() && i < to; ++i) n += s[i] ? 1 : 0;
    return n;
}

TEST(pacer, DueSixtyStepsASecondOnEveryDisplayOf60HzOrMore) {
    for (double hz : {60.0, 75.0, 90.0, 120.0, 144.0, 165.0, 240.0, 1000.0}) {
        fakeclock c(1000);
        pacer p(c, 60);
        const int frames = static_cast<int>(10 * hz);  // ten seconds
        const auto s = display(c, p, hz, frames, [](int) { return 0.0; });
        EXPECT_NEAR(steps(s), 600, 1) << hz << " Hz";
        // Each second on its own, too: no early rush and late lull.
        for (int second = 0; second < 10; ++second)
            EXPECT_NEAR(steps(s, static_cast<std::size_t>(second * hz), static_cast<std::size_t>((second + 1) * hz)), 60, 1)
                << hz << " Hz, second " << second;
    }
}

TEST(pacer, DueJitteryFramesOfA60HzDisplayAllStep) {
    // Frames up to 3 ms early or late, in a fixed pattern.
    const double jitter[] = {0, 2.5, -3, 1, -1.5, 3, -2, 0.5};
    fakeclock c(0);
    pacer p(c, 60);
    const auto s = display(c, p, 60, 600, [&](int k) { return k == 0 ? 0.0 : jitter[k % 8]; });
    EXPECT_EQ(steps(s), 600);
}

TEST(pacer, DueSlowerDisplayStepsOnEveryFrameAndTheFluidSlowsDown) {
    for (double hz : {50.0, 30.0, 24.0}) {
        fakeclock c(0);
        pacer p(c, 60);
        const auto s = display(c, p, hz, static_cast<int>(5 * hz), [](int) { return 0.0; });
        EXPECT_EQ(steps(s), static_cast<int>(5 * hz)) << hz << " Hz";
    }
}

TEST(pacer, DueNoCatchUpAfterAPause) {
    // A 60 Hz display whose page was hidden for ten seconds (no frames),
    // then shown again: one step a frame, sixty a second, from the first.
    fakeclock c(0);
    pacer p(c, 60);
    const auto before = display(c, p, 60, 60, [](int) { return 0.0; });
    EXPECT_EQ(steps(before), 60);
    c.now_ += 10000;
    const auto after = display(c, p, 60, 120, [](int) { return 0.0; });
    EXPECT_EQ(steps(after), 120);
    EXPECT_TRUE(after[0]);
    // Steps that each take longer than a frame: the display shows every
    // second refresh, and each shown frame takes one step.
    c.now_ += 33;
    const auto slow = display(c, p, 30, 60, [](int) { return 0.0; });
    EXPECT_EQ(steps(slow), 60);
}

TEST(pacer, DueADroppedFrameLosesItsStep) {
    // Frame 10 never comes (the display skipped it): frame 11 takes one
    // step, not two, and the pace goes on from there.
    fakeclock c(0);
    pacer p(c, 60);
    std::vector<bool> s;
    for (int k = 0; k < 120; ++k) {
        if (k == 10) continue;
        c.now_ = static_cast<std::uint32_t>(k * 1000.0 / 60);
        s.push_back(p.due());
    }
    EXPECT_EQ(steps(s), 119);
}

}  // namespace

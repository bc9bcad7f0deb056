// The neighbour-search report printed on a space-bar hit.
#include "support.h"

namespace fluid::testing {
namespace {

using report_ = simulation;

const std::string bars(38, '|');

// Particles with the given record counts, and this step's pair counters.
void scene(world& sim, const std::vector<int>& counts, std::uint64_t tests, std::uint64_t hits) {
    // The counts are set by hand and no search runs, so report can be given combinations that a
    // real step would hardly produce.
    for (int c : counts) addparticle(sim, 0, 0).neighborcnt = c;
    sim.pairtests = tests;
    sim.pairhits = hits;
}

TEST_F(report_, worked_example_line_by_line) {
    scene(sim, {4, 4, 4, 4, 4, 4, 4, 4, 4, 0}, 100, 40);
    in.spacehits = 1;
    report(sim, in, out);
    // 100 tests less 40 hits are 60 misses. The average leaves out the last particle, takes 1 off
    // each other count and divides by two less than the particle count: 9 * 3 / 8 = 3.375. The
    // percentage is 100 * (1 - 60 / (3.375 * 9)) = -97.5, cut toward zero.
    const std::vector<std::string> want = {
        bars,
        "Simulation Statistics",
        "60 misses for 10 particles = 6.00000000 misses per particle!",
        "The average number of neighbors per particle is 3.37500000",
        "I guess a correct neighbor -97% of the time",
        "",
    };
    EXPECT_EQ(out.lines, want);
}

TEST_F(report_, degenerate_counts_still_print) {
    // The average divides by the particle count less 2, so one particle gives 0 / -1 = -0 and two
    // without records give -1 / 0 = -inf. A percentage that is NaN or infinite prints as
    // INT32_MIN, -2147483648.
    struct {
        const char* name;
        std::vector<int> counts;
        unsigned tests, hits;
        std::string misses, average, percent;
    } cases[] = {
        {"one particle: -0 average, percent not a number", {0}, 0, 0,
         "0 misses for 1 particles = 0.00000000 misses per particle!", "-0.00000000", "-2147483648"},
        {"two particles, first without records: average -inf", {0, 0}, 1, 0,
         "1 misses for 2 particles = 0.500000000 misses per particle!", "-inf", "100"},
        {"three particles, fewer records than particles", {0, 1, 0}, 0, 0,
         "0 misses for 3 particles = 0.00000000 misses per particle!", "-1.00000000", "100"},
        {"one record each and misses: ratio infinite", {1, 1, 1, 0}, 5, 2,
         "3 misses for 4 particles = 0.750000000 misses per particle!", "0.00000000", "-2147483648"},
        {"truncation toward zero, positive side", {2, 2, 2, 0}, 31, 30,
         "1 misses for 4 particles = 0.250000000 misses per particle!", "1.50000000", "77"},
        {"no particles at all", {}, 0, 0, "0 misses for 0 particles = ", "-0.00000000", "-2147483648"},
    };
    for (const auto& c : cases) {
        restart();
        out.lines.clear();
        scene(sim, c.counts, c.tests, c.hits);
        in.spacehits = 1;
        report(sim, in, out);
        ASSERT_EQ(out.lines.size(), 6u) << c.name;
        // Just the beginning is compared, so the empty world's line can stop before its quotient,
        // 0 / 0.
        EXPECT_EQ(out.lines[2].substr(0, c.misses.size()), c.misses) << c.name;
        EXPECT_EQ(out.lines[3], "The average number of neighbors per particle is " + c.average) << c.name;
        EXPECT_EQ(out.lines[4], "I guess a correct neighbor " + c.percent + "% of the time") << c.name;
    }
}

// A dense block of a few hundred thousand particles is offered billions of
// candidate pairs: counts past 2^31 and 2^32 print whole, and the figures
// derived from them are right.
TEST_F(report_, counts_beyond_32_bits) {
    // 2817006886 lies between 2^31 and 2^32, and the second case has both counters at or past
    // 2^32. The quotient 281700688.6 prints as 281700704 because floats of that size are 32 apart.
    struct {
        std::uint64_t tests, hits;
        const char* misses;
        const char* percent;
    } cases[] = {
        {2817006886ULL + 1000, 1000, "2817006886 misses for 10 particles = 281700704. misses per particle!", "30"},
        {6000000000ULL + 4294967296ULL, 4294967296ULL,
         "6000000000 misses for 10 particles = 600000000. misses per particle!", "-48"},
    };
    for (const auto& c : cases) {
        restart();
        out.lines.clear();
        // The nine counts add up to about 3.6e9, past INT32_MAX, so their sum needs a wide type
        // too: 3.6e9 / 8 = 450000000.
        scene(sim, {400000001, 400000001, 400000001, 400000001, 400000001, 400000001, 400000001, 400000001, 400000001, 0},
              c.tests, c.hits);
        in.spacehits = 1;
        report(sim, in, out);
        ASSERT_EQ(out.lines.size(), 6u);
        EXPECT_EQ(out.lines[2], c.misses);
        EXPECT_EQ(out.lines[3], "The average number of neighbors per particle is 450000000.");
        EXPECT_EQ(out.lines[4], std::string("I guess a correct neighbor ") + c.percent + "% of the time");
    }
}

TEST_F(report_, two_particles_one_record_average_is_not_a_number) {
    scene(sim, {1, 0}, 1, 1);
    in.spacehits = 1;
    report(sim, in, out);
    ASSERT_EQ(out.lines.size(), 6u);
    const std::string avg = out.lines[3].substr(out.lines[3].rfind(' ') + 1);
    // The average is (1 - 1) / (2 - 2), a NaN, whose sign in print is not fixed, so both spellings
    // are accepted.
    EXPECT_TRUE(avg == "nan" || avg == "-nan") << avg;
    EXPECT_EQ(out.lines[4], "I guess a correct neighbor -2147483648% of the time");
}

TEST_F(report_, several_hits_give_one_report_and_clear) {
    add(100, 100);
    in.spacehits = 3;
    runstep();
    EXPECT_EQ(out.lines.size(), 6u);
    // The second step runs with spacehits untouched by the test, so a count that was merely
    // lowered from 3 to 2 would print again here.
    runstep();
    EXPECT_EQ(out.lines.size(), 6u) << "no hit, no report";
}

}  // namespace
}  // namespace fluid::testing

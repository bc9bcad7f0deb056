// The search decides most candidates from an estimate of the squared
// distance and leaves only those near h2 to the extended-precision test.
// Pairs placed at distances within a few ulps of h must be accepted exactly
// when pairtest's own arithmetic accepts them.
#include <cmath>
#include <random>
#include <vector>

#include "support.h"

namespace fluid::testing {
namespace {

using screen = simulation;

// pairtest's decision, written out: float differences, their squares summed
// at extended precision, compared with h2.
bool pairtestaccepts(float ax, float ay, float bx, float by) {
    const float dx = static_cast<float>(static_cast<real>(ax) - bx);
    const float dy = static_cast<float>(static_cast<real>(ay) - by);
    if (std::fabs(static_cast<double>(dx)) > h || std::fabs(static_cast<double>(dy)) > h) return false;
    return static_cast<real>(dx) * dx + static_cast<real>(dy) * dy < h2;
}

struct pair {
    std::int32_t a, b;
    bool expect;
};

// Pairs about h apart, the second particle below and to the right of the
// first within the touching cells, each pair four cells from the next so
// that no other candidates arise. Positions are nudged by whole ulps around
// the circle of radius h, which puts many squared distances within the
// estimate's error band of h2 and on both sides of it.
TEST_F(screen, pairs_near_h_are_decided_as_pairtest_decides) {
    std::mt19937 gen(2026);
    std::uniform_real_distribution<float> corner(0.01f, 0.3f), angle(0.2f, 1.37f);
    std::uniform_int_distribution<int> nudge(-6, 6);
    int accepted = 0, rejected = 0;
    for (int w = 0; w < 150; ++w) {
        restart();
        std::vector<pair> pairs;
        for (std::int32_t col = 0; col + 1 <= gridw; col += 4) {
            for (std::int32_t row = 0; row + 1 <= gridh; row += 4) {
                const float ax = static_cast<float>(col * 12.5 + corner(gen));
                const float ay = static_cast<float>(row * 12.5 + corner(gen));
                const double t = angle(gen);
                float bx = static_cast<float>(ax + 25.0 * std::cos(t));
                float by = static_cast<float>(ay + 25.0 * std::sin(t));
                for (int n = nudge(gen); n != 0; n += n > 0 ? -1 : 1)
                    bx = std::nextafter(bx, n > 0 ? 2000.0f : -2000.0f);
                for (int n = nudge(gen); n != 0; n += n > 0 ? -1 : 1)
                    by = std::nextafter(by, n > 0 ? 2000.0f : -2000.0f);
                const std::int32_t a = add(ax, ay).ID;
                const std::int32_t b = add(bx, by).ID;
                pairs.push_back({a, b, pairtestaccepts(ax, ay, bx, by)});
            }
        }
        // New particles are at rest: integrate bins them where they stand.
        bintosearch();
        ASSERT_EQ(sim.pairtests, static_cast<std::uint32_t>(pairs.size())) << "each pair offered once, world " << w;
        for (const pair& p : pairs) {
            const point& a = sim.allpoints[p.a];
            ASSERT_EQ(a.neighborcnt, p.expect ? 1 : 0)
                << "pair " << p.a << " at " << a.x << "," << a.y << " and " << sim.allpoints[p.b].x << ","
                << sim.allpoints[p.b].y << ", world " << w;
            if (p.expect) {
                EXPECT_EQ(recordof(sim, a, 0).j, p.b);
                ++accepted;
            } else {
                ++rejected;
            }
        }
    }
    // Both outcomes occur often, or the test proves little.
    EXPECT_GT(accepted, 5000);
    EXPECT_GT(rejected, 5000);
}

// The single-precision estimate of the squared distance that the search
// screens with, to count the cases it alone would misjudge.
bool estimateaccepts(float dx, float dy) {
    volatile float x = dx, y = dy;  // not folded at compile time
    const float xx = x * x, yy = y * y;
    return xx + yy < h2;
}

// The sides of right triangles with hypotenuse exactly h, moved by ulps:
// squared distances a few 1e-5 from h2 on either side or on it, where the
// estimate alone misjudges some. The first particle stands at the origin, so
// the differences are the second one's coordinates, exactly.
TEST_F(screen, pythagorean_pairs_moved_by_ulps) {
    const float sides[][2] = {{7, 24}, {15, 20}, {20, 15}, {24, 7}};
    int accepted = 0, rejected = 0, misjudged = 0;
    for (const auto& side : sides) {
        for (int kx = -64; kx <= 64; ++kx) {
            for (int ky = -8; ky <= 8; ++ky) {
                float bx = side[0], by = side[1];
                for (int n = 0; n < std::abs(kx); ++n) bx = std::nextafter(bx, kx > 0 ? 100.0f : 0.0f);
                for (int n = 0; n < std::abs(ky); ++n) by = std::nextafter(by, ky > 0 ? 100.0f : 0.0f);
                restart();
                add(0, 0);
                add(bx, by);
                bintosearch();
                const bool expect = pairtestaccepts(0, 0, bx, by);
                ASSERT_EQ(sim.pairtests, 1u);
                ASSERT_EQ(sim.allpoints[0].neighborcnt, expect ? 1 : 0) << "b at " << bx << "," << by;
                (expect ? accepted : rejected) += 1;
                if (estimateaccepts(bx, by) != expect) ++misjudged;
            }
        }
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(rejected, 1000);
    EXPECT_GT(misjudged, 10) << "the table no longer reaches the estimate's error band";
}

}  // namespace
}  // namespace fluid::testing

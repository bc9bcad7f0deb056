// Obstacles: the shapes the box takes, and the phase that keeps particles
// out of them: never inside, never through one, at any speed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "sim/invariants.h"
#include "sim/scene.h"
#include "support.h"

namespace fluid::testing {
namespace {

using collide_ = simulation;

TEST(obstacleset, takes_the_shapes_in_range_and_refuses_the_others_whole) {
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float x0, y0, x1, y1, size;
        bool disc;
        obstaclestatus want;
    } cases[] = {
        {0, 0, 1024, 768, 1, false, obstaclestatus::ok},
        {10, 10, 10, 10, 400, false, obstaclestatus::ok},  // ends together: round
        {-0.5f, 10, 20, 20, 4, false, obstaclestatus::outside},
        {10, 10, 20, 768.5f, 4, false, obstaclestatus::outside},
        {10, 10, 20, 20, 0.99f, false, obstaclestatus::thickness},
        {10, 10, 20, 20, 400.5f, false, obstaclestatus::thickness},
        {10, inf, 20, 20, 4, false, obstaclestatus::notfinite},
        {10, 10, 20, 20, std::nanf(""), false, obstaclestatus::notfinite},
        {1024, 768, 0, 0, 0.5f, true, obstaclestatus::ok},
        {10, 10, 0, 0, 200, true, obstaclestatus::ok},
        {10, 10, 0, 0, 0.4f, true, obstaclestatus::discradius},
        {10, 10, 0, 0, 201, true, obstaclestatus::discradius},
        {1025, 10, 0, 0, 5, true, obstaclestatus::outside},
    };
    for (const auto& c : cases) {
        obstacleset set;
        const obstaclestatus got =
            c.disc ? set.adddisc(c.x0, c.y0, c.size) : set.addwall(c.x0, c.y0, c.x1, c.y1, c.size);
        EXPECT_EQ(got, c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " " << c.size;
        EXPECT_EQ(set.size(), c.want == obstaclestatus::ok ? 1u : 0u);
    }
    obstacleset full;
    for (std::size_t i = 0; i < maxobstacles; ++i) ASSERT_EQ(full.adddisc(512, 384, 1), obstaclestatus::ok);
    EXPECT_EQ(full.addwall(1, 1, 2, 2, 1), obstaclestatus::full);
    EXPECT_EQ(full.size(), maxobstacles);
}

TEST(obstacleset, erase_takes_the_shapes_under_the_point_and_files_the_rest_again) {
    obstacleset set;
    set.addwall(100, 100, 300, 100, 10);  // 0: y 95 .. 105
    set.adddisc(200, 100, 20);            // 1
    set.adddisc(900, 600, 20);            // 2
    set.addwall(0, 700, 1024, 700, 2);    // 3
    EXPECT_EQ(set.erase(200, 119), 1u);   // inside the disc only
    EXPECT_EQ(set.erase(200, 90), 0u);    // between them now
    EXPECT_EQ(set.erase(300, 105), 1u);   // on the wall's rounded end: touching
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.shapes()[0].x0, 900.0f);
    EXPECT_EQ(set.shapes()[1].r, 1.0f);
    // The bins name the new indices: the disc's bin lists 0, the wall's
    // bins along y = 700 list 1, and no bin lists 2 or more.
    EXPECT_EQ(set.bin(28, 18), std::vector<std::uint16_t>{0});
    EXPECT_EQ(set.bin(5, 21), std::vector<std::uint16_t>{1});
    for (std::int32_t row = 0; row < obstacleset::binrows; ++row)
        for (std::int32_t col = 0; col < obstacleset::bincols; ++col)
            for (const std::uint16_t i : set.bin(col, row)) EXPECT_LT(i, 2u);
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(set.bin(5, 21).empty());
}

// Whether the path from (ax, ay) to (bx, by) crosses the core of `o`, or
// ends within it (a crossing of a thin wall, a tunnelling), in double.
bool crosses(const obstacle& o, double ax, double ay, double bx, double by) {
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        const double v = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return (v > 0) - (v < 0);
    };
    const int s1 = side(o.x0, o.y0, o.x1, o.y1, ax, ay), s2 = side(o.x0, o.y0, o.x1, o.y1, bx, by);
    const int s3 = side(ax, ay, bx, by, o.x0, o.y0), s4 = side(ax, ay, bx, by, o.x1, o.y1);
    return s1 != s2 && s3 != s4;
}

// Where a particle goes at the start of the next step: x + fx. Its path
// over a step runs from there to there the step after; for a particle the
// obstacles took, fx is 0 and x is where it is.
float nextx(const point& p) { return p.x + p.fx; }
float nexty(const point& p) { return p.y + p.fy; }

// Every particle after each of `steps` steps: outside every shape, where it
// is drawn and where it goes, and not across any core on its way there.
void keptout(world& w, stepcontext& ctx, script::scriptedinput& in, capturedconsole& out, int steps) {
    const std::vector<obstacle>& shapes = w.obstacles.shapes();
    std::vector<float> lastx, lasty;
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        lastx.push_back(nextx(w.allpoints[i]));
        lasty.push_back(nexty(w.allpoints[i]));
    }
    for (int s = 0; s < steps; ++s) {
        step(w, ctx, in, out);
        for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
            const point& p = w.allpoints[i];
            const auto at = static_cast<std::size_t>(i);
            const float x = nextx(p), y = nexty(p);
            for (const obstacle& o : shapes) {
                const double r = o.r;
                ASSERT_GE(nearestcore(o, p.x, p.y).d2, r * r) << "particle " << i << " inside at step " << s + 1;
                ASSERT_GE(nearestcore(o, x, y).d2, r * r) << "particle " << i << " to go inside at step " << s + 1;
                ASSERT_FALSE(crosses(o, lastx[at], lasty[at], x, y))
                    << "particle " << i << " through a wall at step " << s + 1 << ": " << lastx[at] << ","
                    << lasty[at] << " to " << x << "," << y;
            }
            lastx[at] = x;
            lasty[at] = y;
        }
    }
}

TEST_F(collide_, shots_at_a_thin_wall_at_any_speed_and_angle_never_cross_it) {
    // A wall 1 pixel thick, slanted, and a thin disc beside it; particles
    // shot at them from all around at up to 60 pixels a step, far beyond what
    // the pull gives (about 5), some at the rounded ends.
    sim.obstacles.addwall(300, 200, 700, 500, 1);
    sim.obstacles.addwall(700, 500, 700, 650, 1);
    sim.obstacles.adddisc(300, 500, 0.5f);
    const float speeds[] = {0.3f, 1, 2.5f, 5, 9, 17, 33, 60};
    // 48 directions, (i, j) / |(i, j)| for i and j from -3 to 3 (square
    // roots round alike everywhere: the same scene on every target).
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            if (i == 0 && j == 0) continue;
            const double n = std::sqrt(static_cast<double>(i * i + j * j));
            const double cx = i / n, sy = j / n;
            for (const float v : speeds) {
                for (const float aimx : {500.0f, 300.0f, 700.0f, 650.0f}) {
                    const float aimy = aimx == 700.0f ? 560.0f : aimx == 650.0f ? 462.5f : (aimx == 300.0f ? 200.0f : 350.0f);
                    const float x = static_cast<float>(aimx - cx * 3 * v - sy * 2);
                    const float y = static_cast<float>(aimy - sy * 3 * v + cx * 2);
                    point& p = add(x, y);
                    p.ox = static_cast<float>(x - cx * v);
                    p.oy = static_cast<float>(y - sy * v);
                }
            }
        }
    }
    // Those that start inside a wall are put out at their first step; the
    // check begins after it.
    step(sim, ctx, in, out);
    keptout(sim, ctx, in, out, 40);
}

TEST_F(collide_, a_jet_pulled_at_a_thin_wall_never_crosses_it) {
    // The pointer behind a wall 1 pixel thick, the left button held: the
    // fluid is drawn at it as fast as the pull goes and piles up.
    sim.obstacles.addwall(500, 150, 500, 650, 1);
    block(sim, 330, 330, 20, 20, 4);
    in.px = 560;
    in.py = 400;
    in.leftdown = 1;
    keptout(sim, ctx, in, out, 400);
    in.rightdown = 1;  // the swirl, faster still
    keptout(sim, ctx, in, out, 200);
}

TEST_F(collide_, particles_drawn_over_are_put_out_and_a_resting_one_slides_without_a_bounce) {
    point& inwall = add(500, 401);
    sim.obstacles.addwall(400, 400, 600, 400, 10);  // y 395 .. 405
    runstep();
    EXPECT_EQ(inwall.x, 500.0f);
    EXPECT_NEAR(inwall.y, 405.0f, 0.01f);  // the nearer side
    // Falling onto the wall it stops on its surface, a margin above, and
    // stays: no bounce, no sinking.
    restart();
    sim.obstacles.addwall(400, 400, 600, 400, 10);
    point& drop = add(500, 300);
    for (int s = 0; s < 200; ++s) runstep();
    EXPECT_NEAR(drop.y, 395.0f - 1.0f / 256, 1e-4);
    EXPECT_EQ(drop.x, 500.0f);
    // Thrown along it, it keeps its speed along the surface (no friction).
    drop.ox = drop.x - 2;
    runstep();
    runstep();
    EXPECT_NEAR(drop.x - drop.ox, 2.0f, 1e-4);
}

TEST_F(collide_, a_dam_held_by_a_wall_stays_behind_it) {
    // 1,600 particles poured behind a wall across the box, 10,000 steps
    // (FLUID_LONG_TESTS; 1,500 otherwise).
    const bool full = std::getenv("FLUID_LONG_TESTS") != nullptr;
    sim.obstacles.addwall(300, 0, 300, 768, 4);
    block(sim, 20, 400, 40, 40, 6);
    const int steps = full ? 10000 : 1500;
    for (int s = 0; s < steps; ++s) {
        runstep();
        if (s % 100 != 99 && s != steps - 1) continue;
        for (std::int32_t i = 0; i <= sim.lastpoint; ++i)
            ASSERT_LT(sim.allpoints[i].x, 298.0f) << "particle " << i << " past the wall at step " << s + 1;
    }
}

TEST_F(collide_, paths_beside_a_wall_keep_their_ends_to_the_bit_and_paths_into_it_are_put_out) {
    // Paths of 5 pixels along a wall 8 pixels thick, level and slanted, on
    // both sides, starting from an eighth of a pixel beyond its surface to
    // 3/8 of a pixel, in steps of 1/256 (through the sixteenth of a pixel
    // within which the phase takes its full tests), and ending up to half a
    // pixel nearer: one that stays clear of the wall by more than the
    // phase's put-out distance ends where it was going, to the bit; one that
    // ends inside is put out of it; none is left inside.
    struct line {
        double x0, y0, x1, y1;
    };
    const line walls[] = {{200, 300, 800, 300}, {200, 450, 800, 650}};
    for (const line& l : walls)
        sim.obstacles.addwall(static_cast<float>(l.x0), static_cast<float>(l.y0), static_cast<float>(l.x1),
                              static_cast<float>(l.y1), 8);
    const double r = 4;
    std::vector<std::size_t> wallof;
    std::vector<float> endx, endy;
    for (std::size_t w = 0; w < 2; ++w) {
        const line& l = walls[w];
        const double len = std::hypot(l.x1 - l.x0, l.y1 - l.y0);
        const double ux = (l.x1 - l.x0) / len, uy = (l.y1 - l.y0) / len;
        for (const int side : {-1, 1}) {
            for (int k = 32; k <= 96; ++k) {
                for (const double nearer : {0.0, 1.0 / 64, 1.0 / 16, 0.25, 0.5}) {
                    const double d0 = r + k / 256.0, d1 = d0 - nearer;
                    const double along = len * (0.3 + 0.001 * k);
                    const double ax = l.x0 + ux * along - side * uy * d0, ay = l.y0 + uy * along + side * ux * d0;
                    const double bx = l.x0 + ux * (along + 5) - side * uy * d1;
                    const double by = l.y0 + uy * (along + 5) + side * ux * d1;
                    point& p = add(static_cast<float>(bx), static_cast<float>(by));
                    p.ox = static_cast<float>(ax);
                    p.oy = static_cast<float>(ay);
                    p.fx = 0;
                    p.fy = 0;
                    wallof.push_back(w);
                    endx.push_back(p.x);
                    endy.push_back(p.y);
                }
            }
        }
    }
    collide(sim, ctx);
    const std::vector<obstacle>& shapes = sim.obstacles.shapes();
    std::size_t kept = 0, putout = 0;
    for (std::int32_t i = 0; i <= sim.lastpoint; ++i) {
        const point& p = sim.allpoints[i];
        const auto at = static_cast<std::size_t>(i);
        const obstacle& o = shapes[wallof[at]];
        // Both walls' cores are far longer than the paths, which run beside
        // their middles: the path's nearest point to the core is one of its
        // ends.
        const double from = nearestcore(o, p.ox, p.oy).d2, to = nearestcore(o, endx[at], endy[at]).d2;
        const double clear = std::sqrt(std::min(from, to)) - r;
        ASSERT_GE(nearestcore(o, p.x, p.y).d2, r * r) << "particle " << i << " left inside";
        if (clear > 1.0 / 128) {
            EXPECT_EQ(p.x, endx[at]) << "particle " << i << ", " << clear << " px clear of the wall";
            EXPECT_EQ(p.y, endy[at]) << "particle " << i << ", " << clear << " px clear of the wall";
            ++kept;
        } else if (to < r * r) {
            EXPECT_FALSE(p.x == endx[at] && p.y == endy[at]) << "particle " << i << " not put out";
            ++putout;
        }
    }
    // The sweep has both kinds in plenty (the fixture is what it claims).
    EXPECT_GT(kept, 500u);
    EXPECT_GT(putout, 100u);
}

TEST_F(collide_, with_no_obstacle_the_phase_changes_nothing) {
    block(sim, 300, 400, 30, 20, 5);
    for (int s = 0; s < 20; ++s) runstep();
    const std::string before = statebytes(sim);
    collide(sim, ctx);
    EXPECT_EQ(statebytes(sim), before);
}

}  // namespace
}  // namespace fluid::testing

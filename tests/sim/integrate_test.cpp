// Integration, soft walls, mouse terms and binning.
#include <cmath>
#include <limits>

#include "arith/numeric.h"
#include "support.h"

namespace fluid::testing {
namespace {

using integrate_ = simulation;

TEST_F(integrate_, lone_particle_falls_0_2_5_9_times_gravity) {
    // Near y = 0 a float resolves 1e-7 pixels, so rounding stays out of view.
    point& p = add(500, 1);
    // Both tables count in multiples of gravity, 0.035: the speeds are 0, 1, 2 and 3 times it,
    // while the four steps move the particle by 0, 2, 3 and 4 times it, which adds up to 0, 2, 5
    // and 9. The first step must therefore move nothing.
    const float want_drop[] = {0, 0.07f, 0.175f, 0.315f};
    const float want_vy[] = {0, 0.035f, 0.07f, 0.105f};
    for (int s = 0; s < 4; ++s) {
        runstep();
        EXPECT_NEAR(p.y - 1.0f, want_drop[s], 1e-6) << "step " << s + 1;
        EXPECT_NEAR(p.vy, want_vy[s], 2e-6) << "step " << s + 1;
        EXPECT_EQ(p.x, 500.0f);
        EXPECT_EQ(p.rho, 0.0f);
        EXPECT_EQ(p.neighborcnt, 0);
    }
}

TEST_F(integrate_, walls_push_back_an_eighth_of_the_overshoot) {
    // The box runs from 0 to 1000 in x and from 0 to 700 in y. At x = 1016 the overshoot is 16, so
    // fx = -16 / 8 = -2. A particle exactly on an edge gets no push, and beyond a corner each axis
    // gets its own. These eighths are exact in binary, so equality can be asked for.
    struct {
        float x, y, fx, fy;
    } cases[] = {
        {-8, 300, 1, gravity},       {1016, 300, -2, gravity}, {500, 708, 0, gravity - 1.0f},
        {500, -4, 0, gravity + 0.5f}, {0, 0, 0, gravity},      {1000, 700, 0, gravity},
        {-8, -4, 1, gravity + 0.5f},
    };
    for (const auto& c : cases) {
        restart();
        point& p = add(c.x, c.y);
        integrate(sim, ctx, in);
        EXPECT_EQ(p.fx, c.fx) << c.x << "," << c.y;
        EXPECT_EQ(p.fy, c.fy) << c.x << "," << c.y;
        // The wall moves nothing yet: the position is the extrapolated one.
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(integrate_, binning_truncates_then_clamps_to_the_grid) {
    // A cell is 12.5 pixels wide: 999.9 / 12.5 = 79.99 gives column 79, and 1020 / 12.5 = 81.6 is
    // clamped to 80. Truncation goes toward zero, so -5 (-0.4) is already 0, while -20 (-1.6)
    // gives -1 and needs the clamp. 3e10 / 12.5 = 2.4e9 no longer fits an int32, but 2e10 / 12.5 =
    // 1.6e9 does.
    struct {
        float x, y;
        int col, row;
    } cases[] = {
        {999.9f, 10, 79, 0}, {1000, 10, 80, 0}, {1020, 10, 80, 0},  {-5, 10, 0, 0},   {-20, 10, 0, 0},
        {10, 700, 0, 56},    {10, 712.5f, 0, 56}, {10, -0.4f, 0, 0}, {12.5f, 12.5f, 1, 1},
        {std::numeric_limits<float>::quiet_NaN(), 30, 0, 2},
        // Past the int32 range the conversion gives INT32_MIN, so a particle
        // far to the right is filed in column 0, not 80.
        {3e10f, 30, 0, 2}, {3e10f, 3e38f, 0, 0}, {2e10f, 30, 80, 2}, {1e9f, 30, 80, 2},
    };
    for (const auto& c : cases) {
        // Several cases expect the same cell, such as (0, 0), so a particle left over from the
        // case before would make numpoints 2.
        restart();
        add(c.x, c.y);
        integrate(sim, ctx, in);
        const grid& g = sim.cells[static_cast<std::size_t>(cellindex(c.col, c.row))];
        EXPECT_EQ(g.numpoints, 1) << c.x << "," << c.y;
    }
}

// Records the order of the pointer queries.
class tracedinput final : public input {
public:
    int keyhit(int) override { return 0; }
    int keydown(int) override { return 0; }
    // Button queries leave no mark in the trace, which holds the pointer queries alone.
    int buttondown(int b) override { return (b == 1 && left) || (b == 2 && right); }
    int pointerx() override {
        trace += 'x';
        return mx;
    }
    int pointery() override {
        trace += 'y';
        return my;
    }
    bool left = false, right = false;
    int mx = 500, my = 300;
    std::string trace;
};

TEST_F(integrate_, mouse_buttons_pull_and_swirl) {
    // The pointer stays at its default, (500, 300), and y grows downward. The left button pulls
    // toward it with 1/16 at 199 px, the right one with 1/8 plus an equal push a quarter turn
    // round, so the two components at 10 px are both 0.125 in size. Both reaches, 200 and 100 px,
    // exclude their end.
    struct {
        const char* name;
        bool left, right;
        float x, y, fx, fy;
    } cases[] = {
        {"left, 199 px right", true, false, 699, 300, -0.0625f, gravity},
        {"left, 199 px above", true, false, 500, 101, 0, gravity + 0.0625f},
        {"left, exactly 200 px", true, false, 700, 300, 0, gravity},
        {"right, 10 px right: left and up", false, true, 510, 300, -0.125f, gravity - 0.125f},
        {"right, 10 px below: right and up", false, true, 500, 310, 0.125f, gravity - 0.125f},
        {"right, exactly 100 px", false, true, 600, 300, 0, gravity},
        {"both: right wins", true, true, 510, 300, -0.125f, gravity - 0.125f},
        {"on the pointer: no direction, no term", true, false, 500, 300, 0, gravity},
        {"on the pointer, right", false, true, 500, 300, 0, gravity},
        {"no button", false, false, 510, 300, 0, gravity},
    };
    for (const auto& c : cases) {
        restart();
        tracedinput mouse;
        mouse.left = c.left;
        mouse.right = c.right;
        point& p = add(c.x, c.y);
        integrate(sim, ctx, mouse);
        EXPECT_EQ(p.fx, c.fx) << c.name;
        EXPECT_EQ(p.fy, c.fy) << c.name;
    }
}

TEST_F(integrate_, pointer_is_asked_afresh_per_particle_x_first) {
    tracedinput mouse;
    mouse.left = true;
    // These particles are all more than 200 px from the pointer, so the queries are expected even
    // where no pull results. A position fetched once and kept for the whole step would leave just
    // "xy".
    for (int i = 0; i < 3; ++i) add(100.0f + 30.0f * static_cast<float>(i), 100);
    integrate(sim, ctx, mouse);
    EXPECT_EQ(mouse.trace, "xyxyxy");

    restart();
    mouse.trace.clear();
    mouse.left = false;
    for (int i = 0; i < 3; ++i) add(100, 100);
    integrate(sim, ctx, mouse);
    EXPECT_EQ(mouse.trace, "") << "no button, no pointer queries";
}

TEST_F(integrate_, far_pointer_pulls_nothing_and_breaks_nothing) {
    tracedinput mouse;
    mouse.left = true;
    // The pointer is about 2^31 pixels away on both axes, far out of reach, so gravity alone must
    // remain. A distance that overflowed or became NaN on the way could show up in fx or fy.
    mouse.mx = INT32_MIN;
    mouse.my = INT32_MAX;
    point& p = add(500, 300);
    integrate(sim, ctx, mouse);
    EXPECT_EQ(p.fx, 0.0f);
    EXPECT_EQ(p.fy, gravity);
}

}  // namespace
}  // namespace fluid::testing

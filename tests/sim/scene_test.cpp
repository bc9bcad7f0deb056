// The scenes: pouring around the pointer, the start scene.
#include <gtest/gtest.h>

#include "sim/random.h"
#include "script/scriptedinput.h"
#include "sim/scene.h"
#include "sim/world.h"

namespace fluid::testing {
namespace {

TEST(scene, six_particles_around_the_pointer_with_a_kick) {
    world sim;
    script::scriptedinput in;
    random rng;
    in.px = -20;
    in.py = 700;
    pour(sim, in, rng);
    // lastpoint is the index of the last particle, not a count, so 5 means six.
    ASSERT_EQ(sim.lastpoint, 5);
    for (std::int32_t i = 0; i <= sim.lastpoint; ++i) {
        const point& p = sim.allpoints[i];
        EXPECT_EQ(p.ID, i);
        // Each coordinate may lie up to 50 from the pointer, upper end excluded: -20 allows [-70,
        // 30) and 700 allows [650, 750).
        EXPECT_GE(p.x, -70.0f);
        EXPECT_LT(p.x, 30.0f);
        EXPECT_GE(p.y, 650.0f);
        EXPECT_LT(p.y, 750.0f);
        EXPECT_EQ(p.fy, 1.0f);
        EXPECT_EQ(p.ox, p.x);
    }
}

TEST(scene, start_scene_is_the_same_every_run) {
    // Each scene gets its own default-constructed generator; a shared one would carry the first
    // scene's draws into the second.
    random first, second;
    world one, two;
    startscene(one, first);
    startscene(two, second);
    const point a = one.allpoints[0];
    const point b = two.allpoints[0];
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(two.lastpoint, 0);
    EXPECT_EQ(b.ID, 0);
    // No kick here, unlike poured particles, whose fy is 1.
    EXPECT_EQ(b.fy, 0.0f);
    EXPECT_GE(b.x, 0.0f);
    EXPECT_LT(b.x, 400.0f);
    EXPECT_GE(b.y, 0.0f);
    EXPECT_LT(b.y, 700.0f);
}

}  // namespace
}  // namespace fluid::testing

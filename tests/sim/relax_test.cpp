// Pressure and relaxation of the recorded pairs.
#include "sim/invariants.h"
#include "support.h"

namespace fluid::testing {
namespace {

using relax_ = simulation;

TEST_F(relax_, thin_pair_draws_together) {
    point& a = add(100, 100);
    point& b = add(110, 100);
    point& loner = add(500, 100);
    runstep();
    for (const point* p : {&a, &b}) {
        // At 10 px q is 0.6, so the density is 0.36 and the near density 0.216. The pressures are
        // then 0.02 * (0.36 - 10) = -0.1928 and 0.2 * 0.216 = 0.0432.
        EXPECT_NEAR(p->press, -0.1928, 1e-4);
        EXPECT_NEAR(p->press_near, 0.0432, 1e-4);
    }
    // Each gets the full displacement D along the line, towards the other,
    // and nothing across it.
    EXPECT_NEAR(a.fx, 0.2003, 1e-4);
    EXPECT_NEAR(b.fx, -0.2003, 1e-4);
    EXPECT_EQ(a.fy, gravity);
    EXPECT_EQ(b.fy, gravity);
    EXPECT_EQ(b.neighborcnt, 0) << "b moved through a's record alone";
    EXPECT_EQ(loner.fx, 0.0f);
    EXPECT_EQ(loner.fy, gravity);
    EXPECT_EQ(checkstepped(sim), "");
}

TEST_F(relax_, dense_pair_pushes_apart) {
    point& a = add(100, 100);
    point& b = add(110, 100);
    bintosearch();
    // The densities are replaced between the search and the relaxation, because relax derives the
    // pressures from them. With 0.2 and 2.0 on both sides, D = 0.4 * 0.6 + 4 * 0.36 = 1.68.
    for (point* p : {&a, &b}) {
        p->rho = 20;
        p->rho_near = 10;
    }
    relax(sim, ctx);
    EXPECT_NEAR(a.press, 0.2, 1e-6);
    EXPECT_NEAR(a.press_near, 2.0, 1e-6);
    EXPECT_NEAR(a.fx, -1.68, 1e-5);
    EXPECT_NEAR(b.fx, 1.68, 1e-5);
}

TEST_F(relax_, coincident_particles_are_nudged_right_once_per_record) {
    struct {
        int stacked;
        float first_moves;
    } cases[] = {{2, 1}, {3, 2}};
    // The first particle holds a record for each of the others and moves 1 px per record. With
    // three stacked it ends at 302: the second record still has the zero length that the search
    // found, although x has already moved.
    for (const auto& c : cases) {
        restart();
        for (int i = 0; i < c.stacked; ++i) add(300, 300);
        bintosearch();
        const float fx0 = sim.allpoints[0].fx;
        relax(sim, ctx);
        EXPECT_EQ(sim.allpoints[0].x, 300 + c.first_moves) << c.stacked << " stacked";
        EXPECT_EQ(sim.allpoints[c.stacked - 1].x, 300.0f) << "the last holds no record";
        EXPECT_EQ(recordof(sim, sim.allpoints[0], 0).lng, 1.0f);
        EXPECT_EQ(recordof(sim, sim.allpoints[0], 0).q, 1.0f) << "q is still that of the coincident pair";
        EXPECT_EQ(recordof(sim, sim.allpoints[0], 0).q2, 1.0f);
        EXPECT_EQ(sim.allpoints[0].fx, fx0) << "a zero-length pair pushes nothing";
        EXPECT_EQ(sim.allpoints[0].fy, gravity);
    }
}

TEST_F(relax_, every_step_leaves_counters_zero_and_cells_empty) {
    // Spacing of 4 px, well inside the radius of 25, gives the particles neighbours, so counters
    // and cells really have something to clear.
    for (int i = 0; i < 40; ++i) add(100.0f + static_cast<float>(i % 8) * 4.0f, 100.0f + static_cast<float>(i / 8) * 4.0f);
    in.spacehits = 1;
    for (int s = 0; s < 3; ++s) {
        runstep();
        ASSERT_EQ(checkstepped(sim), "") << "step " << s;
    }
    EXPECT_EQ(out.lines.size(), 6u) << "one report, from the first step only";
}

}  // namespace
}  // namespace fluid::testing

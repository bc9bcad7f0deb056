// The model's parameters: their table and setter, and what they do to the
// fluid (gravity's direction, the viscosity's damping, the defaults' bytes).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "script/commands.h"
#include "sim/invariants.h"
#include "sim/parameters.h"
#include "sim/step.h"
#include "support.h"
#include "pairtest.h"

namespace fluid::testing {
namespace {

TEST(parameters, defaults_are_the_models_constants) {
    const parameters ps;
    EXPECT_EQ(ps.gravityx, 0.0f);
    EXPECT_FALSE(std::signbit(ps.gravityx));
    EXPECT_EQ(ps.gravityy, gravity);
    EXPECT_EQ(ps.stiffness, k);
    EXPECT_EQ(ps.nearstiffness, k_near);
    EXPECT_EQ(ps.restdensity, rest_density);
    EXPECT_FALSE(ps.viscous());
    for (const parameterdef& d : parametertable) {
        EXPECT_TRUE(inrange(d.which, ps.*d.field)) << d.name << ": the default lies in the range";
        EXPECT_LT(d.low, d.high) << d.name;
    }
}

// Each end is taken; the float next beyond it, infinities and NaN are not,
// and a refused value changes nothing.
TEST(parameters, the_setter_takes_the_range_and_nothing_else) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const parameterdef& d : parametertable) {
        // Gravity's other component at zero, so that each end of one is
        // no longer than gravity may be.
        parameters ps;
        ps.gravityx = ps.gravityy = 0;
        EXPECT_TRUE(setparameter(ps, d.which, d.low)) << d.name;
        EXPECT_EQ(valueof(ps, d.which), d.low) << d.name;
        EXPECT_TRUE(setparameter(ps, d.which, d.high)) << d.name;
        EXPECT_EQ(valueof(ps, d.which), d.high) << d.name;
        for (const float bad : {std::nextafter(d.low, -inf), std::nextafter(d.high, inf), inf, -inf, nan}) {
            const parameters before = ps;
            EXPECT_FALSE(setparameter(ps, d.which, bad)) << d.name << " " << bad;
            EXPECT_TRUE(ps == before) << d.name << " " << bad;
        }
    }
}

// The particles of `from` into `to`, a world as made: all that a step
// carries to the next.
void copyparticles(const world& from, world& to) {
    for (std::int32_t i = 0; i <= from.lastpoint; ++i) addparticle(to, 0, 0) = from.allpoints[i];
    to.nextid = from.nextid;
    to.params = from.params;
}

// Gravity's components at the ends of their ranges together are too long:
// refused whole, by either setter.
TEST(parameters, gravity_is_held_to_its_length) {
    parameters ps;
    EXPECT_TRUE(setgravity(ps, gravitylength, 0.0f));
    EXPECT_TRUE(setgravity(ps, 0.0f, -gravitylength));
    EXPECT_TRUE(setgravity(ps, 0.0247f, -0.0247f));
    EXPECT_FALSE(setgravity(ps, 0.0248f, -0.0248f));
    EXPECT_EQ(ps.gravityx, 0.0247f) << "a refused pair changes nothing";
    EXPECT_FALSE(setparameter(ps, parameter::gravityx, gravitylength));
    EXPECT_EQ(ps.gravityx, 0.0247f);
    EXPECT_TRUE(valid(parameters()));
}

// Runs `steps` steps of a 20 x 20 block.
class parameterpool : public simulation {
protected:
    void fill() {
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                add(300.0f + 6.0f * static_cast<float>(c), 400.0f + 6.0f * static_cast<float>(r));
    }
    void run(int steps) {
        for (int s = 0; s < steps; ++s) runstep();
    }
    double kinetic() const {
        double e = 0;
        for (std::int32_t i = 0; i <= sim.lastpoint; ++i)
            e += static_cast<double>(sim.allpoints[i].vx) * sim.allpoints[i].vx +
                 static_cast<double>(sim.allpoints[i].vy) * sim.allpoints[i].vy;
        return e;
    }
};

TEST_F(parameterpool, gravity_to_the_right_settles_against_the_right_wall) {
    fill();
    sim.params.gravityx = 0.035f;
    sim.params.gravityy = 0.0f;
    run(1500);
    for (std::int32_t i = 0; i <= sim.lastpoint; ++i) {
        const point& p = sim.allpoints[i];
        ASSERT_GT(p.x, 940.0f) << "particle " << i << " is not against the right wall";
        ASSERT_LT(p.x, 1024.0f) << "particle " << i << " has left the window";
        ASSERT_GE(p.y, -25.0f);
        ASSERT_LE(p.y, 768.0f);
    }
}

// A pool stirred by the swirl, then left alone from the same state with
// and without viscosity: the viscous one keeps less of its kinetic energy,
// and the more viscous, the less.
TEST_F(parameterpool, viscosity_makes_a_stirred_pool_lose_its_kinetic_energy_faster) {
    fill();
    run(100);
    in.px = 360;
    in.py = 460;
    in.rightdown = 1;
    run(40);
    in.rightdown = 0;
    world stirred;
    copyparticles(sim, stirred);
    double left[3] = {};
    const float sigmas[3] = {0.0f, 0.1f, 0.2f};
    for (int v = 0; v < 3; ++v) {
        sim = world();
        copyparticles(stirred, sim);
        sim.params.sigma = sigmas[v];
        sim.params.beta = v == 2 ? 0.05f : 0.0f;
        run(60);
        left[v] = kinetic();
    }
    EXPECT_LT(left[1], left[0] * 0.95) << "sigma 0.1";
    EXPECT_LT(left[2], left[1]) << "sigma 0.2, beta 0.05";
}

// `set default` after any changes gives back the model without them: from
// the same state, the default parameters step to the bytes of a world that
// never had others.
TEST_F(parameterpool, the_defaults_again_give_the_default_bytes) {
    fill();
    sim.params.gravityx = -0.02f;
    sim.params.stiffness = 0.05f;
    sim.params.sigma = 0.2f;
    sim.params.beta = 0.01f;
    run(30);
    script::command reset;
    reset.what = script::op::setdefault;
    ASSERT_TRUE(script::applyset(reset, sim.params));
    world plain;
    copyparticles(sim, plain);
    plain.params = parameters();
    stepcontext other;
    script::scriptedinput none;
    capturedconsole quiet;
    for (int s = 0; s < 50; ++s) {
        runstep();
        step(plain, other, none, quiet);
    }
    EXPECT_EQ(statebytes(sim), statebytes(plain));
}

}  // namespace
}  // namespace fluid::testing

// One simulation for fluid2d-ab, compiled once per build being compared with
// -Dfluid=fluidA or -Dfluid=fluidB, so that two versions of the simulation
// live side by side in one process (see scripts/abtimes.sh). The two may
// come from any side of the changes that gave the simulation a world of its
// own (before it the simulation was the library's one global state), a pool
// of threads (the world's until a step context held it beside the world,
// the pool then in exec/), and interfaces of its own (input.h, console.h
// under sim/).
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if __has_include("sim/console.h")
#include "sim/console.h"
#include "sim/input.h"
#else
#include "platform/console.h"
#include "platform/input.h"
#endif
#include "sim/step.h"
#if __has_include("sim/context.h")
#include "exec/workers.h"
#include "sim/context.h"
#define FLUID_AB_LAYOUT 3  // a world and its step context, the pool in exec/
#elif __has_include("sim/workers.h")
#include "sim/workers.h"
#define FLUID_AB_LAYOUT 2  // a world holding its pool
#elif __has_include("sim/world.h")
#define FLUID_AB_LAYOUT 1  // a world, one thread
#else
#define FLUID_AB_LAYOUT 0  // the library's global state, one thread
#endif
#if FLUID_AB_LAYOUT >= 1
#include "sim/world.h"
#else
#include "sim/records.h"
#endif

// The console and input interfaces were the platform's (platform::console)
// before the simulation took them as its own (fluid::console): named
// platform:: here, they are found either way.
namespace fluid::platform {
using namespace ::fluid;
}

namespace fluid {
namespace {

// Its own console that drops every line, and its own input: this file is
// compiled against the sources of any earlier commit, so it takes from them
// only what every version has.
class nullconsole final : public platform::console {
public:
    void printline(const std::string&) override {}
};

// No key or button held, the pointer at (0, 0): as a script that touches
// nothing.
class stillinput final : public platform::input {
public:
    int keyhit(int) override { return 0; }
    int keydown(int) override { return 0; }
    int buttondown(int) override { return 0; }
    int pointerx() override { return 0; }
    int pointery() override { return 0; }
};

stillinput in;
nullconsole out;

double milliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#if FLUID_AB_LAYOUT >= 2
std::unique_ptr<workers> threads;
#endif
#if FLUID_AB_LAYOUT == 3
std::unique_ptr<world> sim;
stepcontext ctx;
void fresh() {
    sim = std::make_unique<world>();
    ctx.pool = threads.get();
#ifdef FLUID_AB_SIGMA
    // The viscosity's cost (scripts/abtimes.sh with ABVISCOSITY).
    sim->params.sigma = static_cast<float>(FLUID_AB_SIGMA);
    sim->params.beta = static_cast<float>(FLUID_AB_BETA);
#endif
}
point& add(float x, float y) { return addparticle(*sim, x, y); }
const point& particle(std::int32_t i) { return sim->allpoints[i]; }
std::int32_t last() { return sim->lastpoint; }
void phase1() { integrate(*sim, ctx, in); }
void phase2() { searchneighbors(*sim, ctx); }
void phase3() {
    report(*sim, in, out);
    relax(*sim, ctx);
}
#elif FLUID_AB_LAYOUT >= 1
std::unique_ptr<world> sim;
void fresh() {
    sim = std::make_unique<world>();
#if FLUID_AB_LAYOUT == 2
    sim->pool = threads.get();
#endif
}
point& add(float x, float y) { return addparticle(*sim, x, y); }
const point& particle(std::int32_t i) { return sim->allpoints[i]; }
std::int32_t last() { return sim->lastpoint; }
void phase1() { integrate(*sim, in); }
void phase2() { searchneighbors(*sim); }
void phase3() {
    report(*sim, in, out);
    relax(*sim);
}
#else
void fresh() { resetworld(); }
point& add(float x, float y) { return addparticle(x, y); }
const point& particle(std::int32_t i) { return allpoints[i]; }
std::int32_t last() { return lastpoint; }
void phase1() { integrate(in); }
void phase2() { searchneighbors(); }
void phase3() {
    report(in, out);
    relax();
}
#endif

}  // namespace

// The threads the steps run on from the next abload: false where this
// build has no pool and `n` is more than 1. Each build has a pool of its
// own, whose threads start as the system starts them (this process sets up
// no floating-point state, for either build).
bool abthreads(int n) {
#if FLUID_AB_LAYOUT >= 2
    threads = n > 1 ? std::make_unique<workers>(n) : nullptr;
    return true;
#else
    return n == 1;
#endif
}

// Replaces the world by the particles of a pool file's bytes.
void abload(const char* bytes, std::size_t size) {
    std::vector<point> pool(size / sizeof(point));
    std::memcpy(pool.data(), bytes, pool.size() * sizeof(point));
    fresh();
    for (const point& p : pool) add(p.x, p.y) = p;
}

// One step; ms[0..2] get the times of integrate, searchneighbors and
// report plus relax.
void abstep(double* ms) {
    const double t0 = milliseconds();
    phase1();
    const double t1 = milliseconds();
    phase2();
    const double t2 = milliseconds();
    phase3();
    const double t3 = milliseconds();
    ms[0] = t1 - t0;
    ms[1] = t2 - t1;
    ms[2] = t3 - t2;
}

// The particles' bytes, to check that both worlds stay the same.
std::string abstate() {
    std::string s;
    for (std::int32_t i = 0; i <= last(); ++i) s.append(reinterpret_cast<const char*>(&particle(i)), sizeof(point));
    return s;
}

}  // namespace fluid

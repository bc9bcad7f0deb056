// One simulation for fluid2d-ab, compiled once per build being compared with
// -Dfluid=fluidA or -Dfluid=fluidB, so that two versions of the simulation
// live side by side in one process (see scripts/abtimes.sh). The two may
// come from either side of the change that gave the simulation a world of
// its own: before it the simulation was the library's one global state.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input.h"
#include "sim/step.h"
#if __has_include("sim/world.h")
#include "sim/world.h"
#define FLUID_AB_HASWORLD 1
#else
#include "sim/records.h"
#define FLUID_AB_HASWORLD 0
#endif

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

#if FLUID_AB_HASWORLD
std::unique_ptr<world> sim;
void fresh() { sim = std::make_unique<world>(); }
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

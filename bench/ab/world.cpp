// One simulation world for fluid-ab, compiled once per build being compared
// with -Dfluid=fluidA or -Dfluid=fluidB, so that two versions of the
// simulation live side by side in one process (see scripts/abtimes.sh).
#include <cstring>
#include <string>
#include <vector>

#include "../benchworld.h"
#include "platform/console.h"
#include "platform/input.h"
#include "sim/records.h"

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

}  // namespace

// Replaces the world by the particles of a pool file's bytes.
void abload(const char* bytes, std::size_t size) {
    std::vector<point> pool(size / sizeof(point));
    std::memcpy(pool.data(), bytes, pool.size() * sizeof(point));
    placepool(pool);
}

// One step; ms[0..2] get the times of integrate, searchneighbors and
// report plus relax.
void abstep(double* ms) {
    const phasetimes t = timedstep(in, out);
    ms[0] = t.integration;
    ms[1] = t.search;
    ms[2] = t.relaxation;
}

// The particles' bytes, to check that both worlds stay the same.
std::string abstate() {
    std::string s;
    for (std::int32_t i = 0; i <= lastpoint; ++i) s.append(reinterpret_cast<const char*>(&allpoints[i]), sizeof(point));
    return s;
}

}  // namespace fluid

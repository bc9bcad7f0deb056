// One simulation world for fluid-ab, compiled once per build being compared
// with -Dfluid=fluidA or -Dfluid=fluidB, so that two versions of the
// simulation live side by side in one process (see scripts/abtimes.sh).
#include <chrono>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "sim/records.h"
#include "sim/step.h"

namespace fluid {
namespace {

class nullconsole final : public platform::console {
public:
    void printline(const std::string&) override {}
};

double milliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

platform::scriptedinput in;
nullconsole out;

}  // namespace

// Replaces the world by the particles of a pool file's bytes.
void abload(const char* bytes, std::size_t size) {
    resetworld();
    for (std::size_t at = 0; at + sizeof(point) <= size; at += sizeof(point)) {
        point p;
        std::memcpy(&p, bytes + at, sizeof p);
        addparticle(p.x, p.y) = p;
    }
}

// One step; ms[0..2] get the times of integrate, searchneighbors and
// report plus relax.
void abstep(double* ms) {
    const double t0 = milliseconds();
    integrate(in);
    const double t1 = milliseconds();
    searchneighbors();
    const double t2 = milliseconds();
    report(in, out);
    relax();
    const double t3 = milliseconds();
    ms[0] = t1 - t0;
    ms[1] = t2 - t1;
    ms[2] = t3 - t2;
}

// The particles' bytes, to check that both worlds stay the same.
std::string abstate() {
    std::string s;
    for (std::int32_t i = 0; i <= lastpoint; ++i) s.append(reinterpret_cast<const char*>(&allpoints[i]), sizeof(point));
    return s;
}

}  // namespace fluid

// libFuzzer target for the step under hostile scenes.
//
// The input chooses a few dozen particles (coordinates from the ends of the
// float range, denormals, signed zeros, stacks on one spot, near neighbours of
// earlier particles, ordinary places in the box) and a few frames of input
// (the pointer anywhere in the int32 range, A and both buttons, the space
// bar). After every frame the state checks hold, and every particle that went
// into the step with moderate numbers comes out finite: a particle may fly
// off to infinity on its own, but it must never poison its neighbours.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/hostilescene.h"
#include "platform/console.h"
#include "script/scriptedinput.h"
#include "sim/invariants.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"
#include "statecheck.h"

namespace {

using namespace fluid;
using statecheck::finite;
using statecheck::ismoderate;

constexpr int maxstart = 48;       // particles placed before the first frame
constexpr int maxframes = 16;
constexpr int fuzzobstacles = 12;
constexpr std::int32_t maxparticles = 200;  // pouring stops here

class nullconsole final : public console {
public:
    void printline(const std::string&) override {}
};

bool insideany(const world& w, float x, float y) {
    for (const obstacle& o : w.obstacles.shapes()) {
        const double r = o.r;
        if (nearestcore(o, x, y).d2 < r * r) return true;
    }
    return false;
}

[[noreturn]] void fault(int frame, const std::string& what) {
    std::fprintf(stderr, "step_fuzz: frame %d: %s\n", frame, what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    world w;
    stepcontext ctx;
    script::scriptedinput keys;
    fluid::random rng;
    nullconsole out;

    w.params = hostileparameters(in);
    hostileparticles(in, w, maxstart);
    hostileobstacles(in, w, fuzzobstacles);

    const int frames = in.ConsumeIntegralInRange<int>(1, maxframes);
    std::vector<unsigned char> wasmoderate, wasinside;
    for (int f = 1; f <= frames; ++f) {
        hostileinput(in, w, {&keys});
        if (keys.adown && w.lastpoint + 1 + pourcount <= maxparticles) pour(w, keys, rng);

        wasmoderate.assign(static_cast<std::size_t>(w.lastpoint + 1), 0);
        for (std::int32_t i = 0; i <= w.lastpoint; ++i) wasmoderate[static_cast<std::size_t>(i)] = ismoderate(w.allpoints[i]);
        wasinside.assign(static_cast<std::size_t>(w.lastpoint + 1), 0);
        for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
            const point& p = w.allpoints[i];
            wasinside[static_cast<std::size_t>(i)] = insideany(w, p.x + p.fx, p.y + p.fy);
        }

        integrate(w, ctx, keys);
        if (std::string e = checkbinned(w); !e.empty()) fault(f, "after integrate: " + e);
        searchneighbors(w, ctx);
        report(w, keys, out);
        relax(w, ctx);
        collide(w, ctx);
        if (std::string e = checkstepped(w); !e.empty()) fault(f, "after the step: " + e);
        // No particle ends the step inside an obstacle but one that began it
        // inside (drawn over), whose path the phase takes (finite).
        for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
            const point& p = w.allpoints[i];
            if (wasinside[static_cast<std::size_t>(i)] || !finite(p)) continue;
            if (insideany(w, p.x, p.y)) fault(f, "particle " + std::to_string(i) + " ends the step inside an obstacle");
        }
        for (std::int32_t i = 0; i <= w.lastpoint; ++i)
            if (wasmoderate[static_cast<std::size_t>(i)] && !finite(w.allpoints[i]))
                fault(f, "particle " + std::to_string(i) + " went into the step finite and came out not");
    }
    return 0;
}

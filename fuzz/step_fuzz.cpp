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

#include "fuzz/hostile.h"
#include "platform/console.h"
#include "platform/random.h"
#include "script/scriptedinput.h"
#include "sim/invariants.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"
#include "tests/soak/statecheck.h"

namespace {

using namespace fluid;
using statecheck::finite;
using statecheck::ismoderate;

constexpr int maxstart = 48;       // particles placed before the first frame
constexpr int maxframes = 16;
constexpr std::int32_t maxparticles = 200;  // pouring stops here

class nullconsole final : public platform::console {
public:
    void printline(const std::string&) override {}
};

[[noreturn]] void fault(int frame, const std::string& what) {
    std::fprintf(stderr, "step_fuzz: frame %d: %s\n", frame, what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    world w;
    script::scriptedinput keys;
    platform::random rng;
    nullconsole out;

    const int start = in.ConsumeIntegralInRange<int>(0, maxstart);
    for (int n = 0; n < start; ++n) {
        float x, y;
        if (w.lastpoint >= 0 && in.ConsumeBool()) {
            // On or beside an earlier particle: stacks and close pairs.
            const point& near = w.allpoints[in.ConsumeIntegralInRange<std::int32_t>(0, w.lastpoint)];
            x = near.x + static_cast<float>(in.ConsumeIntegralInRange<int>(-2, 2)) * in.ConsumeFloatingPointInRange<float>(0.0f, 13.0f);
            y = near.y + static_cast<float>(in.ConsumeIntegralInRange<int>(-2, 2)) * in.ConsumeFloatingPointInRange<float>(0.0f, 13.0f);
            if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
        } else {
            x = hostilecoordinate(in);
            y = hostilecoordinate(in);
        }
        point& p = addparticle(w, x, y);
        if (in.ConsumeBool()) p.fy = hostilecoordinate(in);
    }

    const int frames = in.ConsumeIntegralInRange<int>(1, maxframes);
    std::vector<unsigned char> wasmoderate;
    for (int f = 1; f <= frames; ++f) {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: keys.px = in.ConsumeIntegral<int>(); keys.py = in.ConsumeIntegral<int>(); break;
            case 1:
                if (w.lastpoint >= 0) {
                    // Right on a particle, where the mouse terms have no direction.
                    const point& p = w.allpoints[in.ConsumeIntegralInRange<std::int32_t>(0, w.lastpoint)];
                    if (std::fabs(p.x) < 2e9f && std::fabs(p.y) < 2e9f) {
                        keys.px = static_cast<int>(p.x);
                        keys.py = static_cast<int>(p.y);
                    }
                }
                break;
            case 2: keys.leftdown ^= 1; break;
            case 3: keys.rightdown ^= 1; break;
            case 4: keys.adown ^= 1; break;
            case 5: keys.hit(platform::key_space); break;
            default: break;
        }
        if (keys.adown && w.lastpoint + 1 + pourcount <= maxparticles) pour(w, keys, rng);

        wasmoderate.assign(static_cast<std::size_t>(w.lastpoint + 1), 0);
        for (std::int32_t i = 0; i <= w.lastpoint; ++i) wasmoderate[static_cast<std::size_t>(i)] = ismoderate(w.allpoints[i]);

        integrate(w, keys);
        if (std::string e = checkbinned(w); !e.empty()) fault(f, "after integrate: " + e);
        searchneighbors(w);
        report(w, keys, out);
        relax(w);
        if (std::string e = checkstepped(w); !e.empty()) fault(f, "after the step: " + e);
        for (std::int32_t i = 0; i <= w.lastpoint; ++i)
            if (wasmoderate[static_cast<std::size_t>(i)] && !finite(w.allpoints[i]))
                fault(f, "particle " + std::to_string(i) + " went into the step finite and came out not");
    }
    return 0;
}

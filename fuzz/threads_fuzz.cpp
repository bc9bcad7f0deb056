// libFuzzer target: the step on one thread and on three, side by side, on
// hostile scenes (fuzz/hostilescene.h) with random parameters and
// viscosity, the grid cut into tiles of a size
// the input chooses. After every frame both worlds must hold the same bits:
// every particle, every record, the counters and the cells.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exec/workers.h"
#include "fuzz/hostilescene.h"
#include "platform/console.h"
#include "script/scriptedinput.h"
#include "sim/invariants.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"

namespace {

using namespace fluid;

constexpr int maxstart = 64;
constexpr int maxframes = 16;
constexpr int fuzzobstacles = 12;
constexpr std::int32_t maxparticles = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static workers one(1), three(3);
    world w[2];
    stepcontext ctx[2];
    ctx[0].pool = &one;
    ctx[1].pool = &three;
    ctx[1].threadsfrom = 0;
    ctx[1].tiles.cut(in.ConsumeIntegralInRange<std::int32_t>(1, gridw + 1),
                   in.ConsumeIntegralInRange<std::int32_t>(1, gridh + 1));
    w[0].params = w[1].params = hostileparameters(in);
    hostileparticles(in, w[0], maxstart);
    hostileobstacles(in, w[0], fuzzobstacles);
    for (std::int32_t i = 0; i <= w[0].lastpoint; ++i) addparticle(w[1], 0, 0) = w[0].allpoints[i];
    w[1].obstacles = w[0].obstacles;

    script::scriptedinput keys[2];
    fluid::random rng[2];
    platform::nullconsole out;
    const int frames = in.ConsumeIntegralInRange<int>(1, maxframes);
    for (int f = 1; f <= frames; ++f) {
        hostileinput(in, w[0], {&keys[0], &keys[1]});
        // Now and then the parameters change between frames.
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) w[0].params = w[1].params = hostileparameters(in);
        if (in.ConsumeBool()) {
            // The pointer moves within the frame, at some reading.
            const int at = in.ConsumeIntegralInRange<int>(1, 2 * (w[0].lastpoint + 1) + 13);
            const int px = in.ConsumeIntegralInRange<int>(-100, 1100), py = in.ConsumeIntegralInRange<int>(-100, 800);
            for (script::scriptedinput& to : keys) to.moveat(at, px, py);
        }
        for (int v = 0; v < 2; ++v) {
            if (keys[v].adown && w[v].lastpoint + 1 + pourcount <= maxparticles) pour(w[v], keys[v], rng[v]);
            step(w[v], ctx[v], keys[v], out);
            keys[v].endframe();
        }
        const std::string d = difference(w[0], w[1]);
        if (!d.empty()) {
            std::fprintf(stderr, "threads_fuzz: frame %d: one thread and three differ in %s\n", f, d.c_str());
            std::abort();
        }
    }
    return 0;
}

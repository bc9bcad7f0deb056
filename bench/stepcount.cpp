// fluid2d-stepcount: steps a settled pool (one of fluid2d-bench's) on one
// thread, for counting the step's instructions with callgrind: the
// difference of two step counts is the cost of the steps between, free of
// the loading around them and of the machine's load.
//
// Usage: valgrind --tool=callgrind fluid2d-stepcount POOLFILE STEPS [sse2]
//        (sse2: the search's build for any x86-64, not its AVX2 one)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchworld.h"
#include "platform/console.h"
#include "script/scriptedinput.h"

int main(int argc, char** argv) {
    using namespace fluid;
    const bool baseline = argc == 4 && std::string(argv[3]) == "sse2";
    const int steps = argc == 3 || baseline ? std::atoi(argv[2]) : -1;
    if (steps < 0) {
        std::fprintf(stderr, "usage: fluid2d-stepcount POOLFILE STEPS [sse2]\n");
        return 2;
    }
    std::vector<point> pool;
    if (!readpool(argv[1], pool)) {
        std::fprintf(stderr, "fluid2d-stepcount: cannot read %s\n", argv[1]);
        return 2;
    }
    world w;
    stepcontext ctx;
    if (baseline) ctx.searchwithavx2 = false;
    placepool(w, pool);
    script::scriptedinput in;
    platform::nullconsole out;
    for (int n = 0; n < steps; ++n) timedstep(w, ctx, in, out);
    std::printf("%zu particles, %d steps, first x %.9g\n", pool.size(), steps,
                w.lastpoint >= 0 ? static_cast<double>(w.allpoints[0].x) : 0.0);
    return 0;
}

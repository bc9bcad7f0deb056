// fluid2d-phasetimes: the fastest and the lower-quartile time of each phase of
// the step, over a run of steps from one of fluid2d-bench's settled pools. On a
// shared machine the fastest of many steps is the steadiest figure there is;
// comparing two builds, run them by turns (scripts/phasetimes.sh).
//
// Usage: fluid2d-phasetimes POOLFILE [STEPS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchworld.h"
#include "platform/console.h"
#include "script/scriptedinput.h"

namespace {

using namespace fluid;

struct figures {
    double fastest, quartile;
};

figures summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 4]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fluid2d-phasetimes POOLFILE [STEPS]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 100;
    std::vector<point> pool;
    if (steps < 1 || !readpool(argv[1], pool)) {
        std::fprintf(stderr, "fluid2d-phasetimes: cannot read %s\n", argv[1]);
        return 2;
    }
    world w;
    stepcontext ctx;
    placepool(w, pool);

    script::scriptedinput in;
    platform::nullconsole out;
    std::vector<double> integration, search, relaxation;
    for (int n = 0; n < steps; ++n) {
        const phasetimes t = timedstep(w, ctx, in, out);
        integration.push_back(t.integration);
        search.push_back(t.search);
        relaxation.push_back(t.relaxation);
    }
    const figures i = summarise(integration), s = summarise(search), r = summarise(relaxation);
    std::printf("%zu particles, %d steps, ms (fastest / lower quartile): integrate %.3f / %.3f  search %.3f / %.3f  "
                "relax %.3f / %.3f  sum of fastest %.3f\n",
                pool.size(), steps, i.fastest, i.quartile, s.fastest, s.quartile, r.fastest, r.quartile,
                i.fastest + s.fastest + r.fastest);
    return 0;
}

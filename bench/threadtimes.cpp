// fluid2d-threadtimes: the step on two thread counts, stepped by turns in one
// process from the same settled pool (one of fluid2d-bench's), each phase
// timed. On a shared machine, whose load comes and goes over seconds, taking
// turns step by step lets a busy spell hit both alike; the ratio of the
// medians is the figure to read. Both worlds must stay bit for bit the same,
// or the run fails: they are compared every `compareevery` steps and after
// the last. Not after every step: the comparison reads all of both worlds on
// the calling thread, which takes the other threads' share of the threaded
// world into its cache, and the next step then fetches it back (at 20,000
// particles on 2 threads that cost 0.5 to 0.65 ms a step, the one-thread
// world nothing). A step that follows a comparison is one in 64, too few to
// move a median.
//
// Usage: [FLUID_THREADS_FROM=N] fluid2d-threadtimes POOLFILE [STEPS [THREADS_A THREADS_B]]
//        (default: 300 steps, 1 and 2 threads)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchworld.h"
#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/console.h"
#include "platform/system.h"
#include "script/scriptedinput.h"
#include "sim/invariants.h"

namespace {

using namespace fluid;

constexpr int compareevery = 64;

bool readthreads(const char* text, int& threads) {
    std::string why;
    return readthreadcount(text, threads, why);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int threads[2] = {1, 2};
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    if (argc < 2 || steps < 2 || (argc > 3 && argc != 5) ||
        (argc == 5 && (!readthreads(argv[3], threads[0]) || !readthreads(argv[4], threads[1])))) {
        std::fprintf(stderr,
                     "usage: fluid2d-threadtimes POOLFILE [STEPS [THREADS_A THREADS_B]]\n"
                     "  THREADS: 1 to %d\n",
                     workers::most);
        return 2;
    }
    std::vector<point> pool;
    if (!readpool(argv[1], pool)) {
        std::fprintf(stderr, "fluid2d-threadtimes: cannot read %s\n", argv[1]);
        return 2;
    }

    workers::setthreadstart({&platform::savefloatingpoint, &platform::loadfloatingpoint});
    workers pools[2] = {workers(threads[0]), workers(threads[1])};
    world worlds[2];
    stepcontext contexts[2];
    std::string why;
    for (int v = 0; v < 2; ++v) {
        contexts[v].pool = &pools[v];
        if (!readthreadsfrom(contexts[v].threadsfrom, why)) {
            std::fprintf(stderr, "fluid2d-threadtimes: %s\n", why.c_str());
            return 2;
        }
        placepool(worlds[v], pool);
    }
    script::scriptedinput in;
    platform::nullconsole out;
    // Per world: integrate, search, relax and the whole step.
    std::vector<double> times[2][4];
    // The thread counts as given, for the messages.
    std::string named[2];
    for (int v = 0; v < 2; ++v) named[v] = std::to_string(threads[v]);
    int sameafter = 0;  // the last step after which the worlds were compared
    for (int n = 0; n < steps; ++n) {
        // Which goes first alternates, so that neither always finds the
        // caches as the other left them.
        for (int turn = 0; turn < 2; ++turn) {
            const int v = (n + turn) % 2;
            const phasetimes t = timedstep(worlds[v], contexts[v], in, out);
            times[v][0].push_back(t.integration);
            times[v][1].push_back(t.search);
            times[v][2].push_back(t.relaxation);
            times[v][3].push_back(t.integration + t.search + t.relaxation);
        }
        if ((n + 1) % compareevery != 0 && n + 1 != steps) continue;
        if (!difference(worlds[0], worlds[1]).empty()) {
            std::fprintf(stderr, "fluid2d-threadtimes: %s and %s threads differ after step %d (the same after step %d)\n",
                         named[0].c_str(), named[1].c_str(), n + 1, sameafter);
            return 1;
        }
        sameafter = n + 1;
    }
    const char* names[4] = {"integrate", "search", "relax", "step"};
    std::printf("%zu particles, %d steps by turns, median ms on %s and %s threads, and the speed-up\n", pool.size(),
                steps, named[0].c_str(), named[1].c_str());
    for (int phase = 0; phase < 4; ++phase) {
        const double a = median(times[0][phase]), b = median(times[1][phase]);
        std::printf("%-9s  %8.3f  %8.3f  %5.2fx\n", names[phase], a, b, a / b);
    }
    return 0;
}

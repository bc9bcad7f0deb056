// fluid2d-tilework: how evenly a thread count's tiles share a settled pool's
// work, whatever the machine's load. It steps the pool on a pool of THREADS
// threads, takes each tile's work from the search's own counters (its pair
// tests and twice its records, as tiling::balance weighs a cell) and plays
// the pool's dealing over it (exec/workers.h: each thread its block of the
// tiles, then the other blocks in turn, a job at a time to whichever thread
// is free first). It prints when such a tiled pass would end, as a multiple
// of an even share of the work, and the largest tile's share: a pass ends
// no sooner than its largest tile, on any number of threads.
//
// Usage: fluid2d-tilework POOLFILE [STEPS [THREADS...]]
//        (default: 20 steps, 2 4 7 8 14 threads)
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

namespace {

using namespace fluid;

struct dealt {
    double end;      // the pass's end, as a multiple of an even share
    double largest;  // the largest tile's share of the work
};

// The pool's dealing over jobs of the given work on `threads` threads: the
// thread free first takes the next job of its current block, moving on to
// the next block when that one is taken up.
dealt deal(const std::vector<double>& work, int threads) {
    const auto n = static_cast<std::int64_t>(work.size());
    std::vector<std::int64_t> next(static_cast<std::size_t>(threads)), end(static_cast<std::size_t>(threads));
    for (int b = 0; b < threads; ++b) {
        next[static_cast<std::size_t>(b)] = n * b / threads;
        end[static_cast<std::size_t>(b)] = n * (b + 1) / threads;
    }
    std::vector<double> freeat(static_cast<std::size_t>(threads), 0);
    std::vector<int> turn(static_cast<std::size_t>(threads), 0);
    double total = 0, largest = 0, last = 0;
    for (double w : work) {
        total += w;
        largest = std::max(largest, w);
    }
    for (std::int64_t taken = 0; taken < n; ++taken) {
        // The thread free first, and the block it takes its job from.
        int t = 0;
        for (int u = 1; u < threads; ++u)
            if (freeat[static_cast<std::size_t>(u)] < freeat[static_cast<std::size_t>(t)]) t = u;
        auto& at = turn[static_cast<std::size_t>(t)];
        int b = (t + at) % threads;
        while (next[static_cast<std::size_t>(b)] == end[static_cast<std::size_t>(b)]) b = (t + ++at) % threads;
        const std::int64_t job = next[static_cast<std::size_t>(b)]++;
        freeat[static_cast<std::size_t>(t)] += work[static_cast<std::size_t>(job)];
        last = std::max(last, freeat[static_cast<std::size_t>(t)]);
    }
    return {total > 0 ? last / (total / threads) : 1, total > 0 ? largest / total : 0};
}

// The same works numbered as the balanced cut numbers its tiles, by these
// works themselves.
std::vector<double> heaviestfirst(const std::vector<double>& work, int threads) {
    std::vector<std::int64_t> whole(work.size());
    for (std::size_t t = 0; t < work.size(); ++t) whole[t] = static_cast<std::int64_t>(work[t]);
    const std::vector<std::size_t> place = tiling::dealheaviestfirst(whole, threads);
    std::vector<double> out(work.size());
    for (std::size_t t = 0; t < work.size(); ++t) out[place[t]] = work[t];
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 2 ? std::atoi(argv[2]) : 20;
    std::vector<int> counts;
    for (int a = 3; a < argc; ++a) {
        int t = 0;
        std::string why;
        if (!readthreadcount(argv[a], t, why)) {
            std::fprintf(stderr, "fluid2d-tilework: %s\n", why.c_str());
            return 2;
        }
        counts.push_back(t);
    }
    if (counts.empty()) counts = {2, 4, 7, 8, 14};
    if (argc < 2 || steps < 1) {
        std::fprintf(stderr, "usage: fluid2d-tilework POOLFILE [STEPS [THREADS...]]\n");
        return 2;
    }
    std::vector<point> pool;
    if (!readpool(argv[1], pool)) {
        std::fprintf(stderr, "fluid2d-tilework: cannot read %s\n", argv[1]);
        return 2;
    }

    workers::setthreadstart({&platform::savefloatingpoint, &platform::loadfloatingpoint});
    script::scriptedinput in;
    platform::nullconsole out;
    std::printf("%zu particles, %d steps: a tiled pass's end as a multiple of an even share (mean over the steps),\n"
                "the largest tile's share of the work\n",
                pool.size(), steps);
    for (int threads : counts) {
        workers threadpool(threads);
        world w;
        stepcontext ctx;
        ctx.pool = &threadpool;
        ctx.threadsfrom = 0;
        placepool(w, pool);
        double end = 0, largest = 0, sorted = 0;
        std::size_t tiles = 0;
        for (int s = 0; s < steps; ++s) {
            step(w, ctx, in, out);
            const detail::searchslots& sl = ctx.slots;
            std::vector<double> work(sl.tiletests.size());
            for (std::size_t t = 0; t < work.size(); ++t)
                work[t] = static_cast<double>(sl.tiletests[t]) + 2.0 * static_cast<double>(sl.tilehits[t]);
            const dealt d = deal(work, threads);
            end += d.end;
            sorted += deal(heaviestfirst(work, threads), threads).end;
            largest = std::max(largest, d.largest);
            tiles = work.size();
        }
        std::printf("%2d threads, %3zu tiles: ends at %.2f (dealt by the counts themselves %.2f), largest tile %.1f%%\n", threads,
                    tiles, end / steps, sorted / steps, 100 * largest);
    }
    return 0;
}

// fluid2d-bench: the step and its phases on settled pools of 1,000 to 50,000
// particles. Run through scripts/bench.sh, which asks for repetitions and
// medians; the machine is shared, so single runs are noisy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "benchworld.h"
#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/console.h"
#include "platform/system.h"
#include "render/colour.h"
#include "render/views.h"
#include "script/player.h"
#include "script/reader.h"
#include "script/scriptedinput.h"
#include "sim/step.h"
#include "sim/world.h"

namespace {

using namespace fluid;

// The pools: a block dropped onto the floor of the box. 20,000 particles
// fill the box at rest density; 50,000 stand compressed.
struct pooldef {
    int count;
    const char* script;
};
const pooldef pools[] = {
    {1000, "block 350 560 50 20 5\n"},
    {5000, "block 250 450 100 50 5\n"},
    {20000, "block 2 200 200 100 5\n"},
    {50000, "block 2 2 250 200 3.5\n"},
};

// Steps before the pool counts as settled: the drop and the sloshing after
// it take a few hundred; then the mean speed is checked every step. A few
// splashed particles keep flying fast, so the median speed decides; the cap
// keeps a pool that never quite calms measurable.
constexpr int settlemin = 400;
constexpr int settlemax = 600;
constexpr double calmspeed = 0.1;  // pixels per step, median over the pool

double medianspeed(const world& w) {
    std::vector<double> v;
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        v.push_back(std::hypot(static_cast<double>(p.vx), static_cast<double>(p.vy)));
    }
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Settled states, made once per process and restored for each benchmark.
// With FLUID_BENCH_POOLS naming a directory, they are also kept there between
// runs (settling 50,000 particles takes a while); delete the files to
// remake them.
std::map<int, std::vector<point>> settled;

std::string poolfile(int count) {
    const char* dir = std::getenv("FLUID_BENCH_POOLS");
    return dir && *dir ? std::string(dir) + "/pool" + std::to_string(count) + ".bin" : std::string();
}

bool readpool(int count, std::vector<point>& out) {
    const std::string name = poolfile(count);
    if (name.empty()) return false;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    out.resize(static_cast<std::size_t>(count));
    const bool ok = std::fread(out.data(), sizeof(point), out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

void writepool(const std::vector<point>& pool) {
    const std::string name = poolfile(static_cast<int>(pool.size()));
    if (name.empty()) return;
    if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(pool.data(), sizeof(point), pool.size(), f);
        std::fclose(f);
    }
}

// The threads the benchmarks step on (--threads N; default: the programs'
// default).
workers* steppool = nullptr;

// Fills `w`, a world as made, with the settled pool of `count` particles, to
// be stepped on the benchmark's threads.
void loadpool(world& w, stepcontext& ctx, int count) {
    ctx.pool = steppool;
    auto found = settled.find(count);
    if (found == settled.end()) {
        std::vector<point> cached;
        if (readpool(count, cached)) found = settled.emplace(count, std::move(cached)).first;
    }
    if (found == settled.end()) {
        const pooldef* def = nullptr;
        for (const pooldef& d : pools)
            if (d.count == count) def = &d;
        std::vector<script::command> script;
        script::scripterror err;
        if (!def || !script::readscript(def->script, script, err)) std::abort();
        platform::nullconsole out;
        world settling;
        stepcontext settlingctx;
        settlingctx.pool = steppool;
        if (!script::run(settling, settlingctx, script, stdout, out)) std::abort();  // the script only makes the block
        script::scriptedinput in;
        int steps = 0;
        while (steps < settlemax && (steps < settlemin || medianspeed(settling) > calmspeed)) {
            step(settling, settlingctx, in, out);
            ++steps;
        }
        // Settled means calm: the median particle's speed below calmspeed.
        // A pool still moving at settlemax is timed as it stands, and the
        // line says so rather than calling it settled.
        const double median = medianspeed(settling);
        if (median <= calmspeed)
            std::fprintf(stderr,
                         "pool of %d: settled after %d steps (the median particle moves %.4f px/step, at most %g "
                         "is calm)\n",
                         count, steps, median, calmspeed);
        else
            std::fprintf(stderr,
                         "pool of %d: not calm after the most steps it is given, %d (the median particle still "
                         "moves %.4f px/step, calm is at most %g); timed as it is\n",
                         count, steps, median, calmspeed);
        std::vector<point> copy;
        copy.reserve(static_cast<std::size_t>(settling.lastpoint + 1));
        for (std::int32_t i = 0; i <= settling.lastpoint; ++i) copy.push_back(settling.allpoints[i]);
        writepool(copy);
        found = settled.emplace(count, std::move(copy)).first;
    }
    placepool(w, found->second);
}

// Per-particle figures: ns per particle-step, and the pairs the grid offered
// and accepted per particle and step.
void setcounters(benchmark::State& state, int count, double tests, double hits, double steps) {
    state.counters["ns_per_particle"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (steps > 0) {
        state.counters["candidates"] = tests / steps / count;
        state.counters["accepted"] = hits / steps / count;
    }
}

void BM_step(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    world w;
    stepcontext ctx;
    loadpool(w, ctx, count);
    script::scriptedinput in;
    platform::nullconsole out;
    for (auto _ : state) step(w, ctx, in, out);
    setcounters(state, count, 0, 0, 0);
}

void BM_search(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    world w;
    stepcontext ctx;
    loadpool(w, ctx, count);
    script::scriptedinput in;
    double tests = 0, hits = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        integrate(w, ctx, in);
        state.ResumeTiming();
        searchneighbors(w, ctx);
        state.PauseTiming();
        tests += static_cast<double>(w.pairtests);
        hits += static_cast<double>(w.pairhits);
        steps += 1;
        relax(w, ctx);
        state.ResumeTiming();
    }
    setcounters(state, count, tests, hits, steps);
}

void BM_relax(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    world w;
    stepcontext ctx;
    loadpool(w, ctx, count);
    script::scriptedinput in;
    for (auto _ : state) {
        state.PauseTiming();
        integrate(w, ctx, in);
        searchneighbors(w, ctx);
        state.ResumeTiming();
        relax(w, ctx);
    }
    setcounters(state, count, 0, 0, 0);
}

void BM_integrate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    world w;
    stepcontext ctx;
    loadpool(w, ctx, count);
    script::scriptedinput in;
    for (auto _ : state) {
        integrate(w, ctx, in);
        state.PauseTiming();
        searchneighbors(w, ctx);
        relax(w, ctx);
        state.ResumeTiming();
    }
    setcounters(state, count, 0, 0, 0);
}

// The drawing path's arithmetic for every particle: the colour from its
// density and speed, as drawpoints computes it before handing the vertices
// to OpenGL. The OpenGL side needs a window and is not measured here.
void BM_colour(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    world w;
    stepcontext ctx;
    loadpool(w, ctx, count);
    for (auto _ : state) {
        for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
            colour c = pointcolour(w.allpoints[i]);
            benchmark::DoNotOptimize(c);
        }
    }
    setcounters(state, count, 0, 0, 0);
}

// A view's frame drawn in memory (render/views.h), as the window draws it
// before showing it as a texture: view 0 is the squares, 1 the liquid, 2 to
// 5 the coloured views with their legend.
void BM_view(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto v = static_cast<view>(state.range(1));
    world w;
    stepcontext ctx;
    loadpool(w, ctx, count);
    picture pic;
    for (auto _ : state) {
        drawview(w, v, {}, pic);
        benchmark::DoNotOptimize(pic.rgb.data());
    }
    state.SetLabel(viewname(v));
    setcounters(state, count, 0, 0, 0);
}

void viewsizes(benchmark::internal::Benchmark* b) {
    for (const pooldef& d : pools)
        for (int v = 0; v < viewcount; ++v) b->Args({d.count, v});
    b->Unit(benchmark::kMillisecond);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const pooldef& d : pools) b->Arg(d.count);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_step)->Apply(sizes);
BENCHMARK(BM_integrate)->Apply(sizes);
BENCHMARK(BM_search)->Apply(sizes);
BENCHMARK(BM_relax)->Apply(sizes);
BENCHMARK(BM_colour)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_view)->Apply(viewsizes);

}  // namespace

int main(int argc, char** argv) {
    // --threads N, taken out before the benchmark library reads the rest.
    fluid::workers::setthreadstart({&fluid::platform::savefloatingpoint, &fluid::platform::loadfloatingpoint});
    int threads = fluid::defaultthreadcount();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0) {
            std::string why;
            if (!fluid::readthreadcount(i + 1 < argc ? argv[i + 1] : nullptr, threads, why)) {
                std::fprintf(stderr, "fluid2d-bench: %s\n", why.c_str());
                return 2;
            }
            ++i;
            continue;
        }
        args.push_back(argv[i]);
    }
    fluid::workers pool(threads);
    steppool = &pool;
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::AddCustomContext("threads", std::to_string(threads));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

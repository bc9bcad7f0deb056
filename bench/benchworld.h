// What the benchmark programs share: a world made from a settled pool, and a
// step with each phase timed (fluid2d-phasetimes, fluid2d-bench).
#pragma once

#include <chrono>
#include <cstdio>
#include <vector>

#include "sim/console.h"
#include "sim/input.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid {

// Adds the particles of a pool to `w`, a world as made, every field as
// stored.
inline void placepool(world& w, const std::vector<point>& pool) {
    for (const point& p : pool) addparticle(w, p.x, p.y) = p;
}

// Reads a settled pool as fluid2d-bench keeps it (FLUID_BENCH_POOLS):
// false if the file cannot be opened.
inline bool readpool(const char* path, std::vector<point>& pool) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    point p;
    while (std::fread(&p, sizeof p, 1, f) == 1) pool.push_back(p);
    std::fclose(f);
    return true;
}

inline double milliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The phases' times in ms: integrate, searchneighbors, and report with relax.
struct phasetimes {
    double integration, search, relaxation;
};

// The phases of step, in its order, each timed.
inline phasetimes timedstep(world& w, stepcontext& ctx, input& in, console& out) {
    const double t0 = milliseconds();
    integrate(w, ctx, in);
    const double t1 = milliseconds();
    searchneighbors(w, ctx);
    const double t2 = milliseconds();
    report(w, in, out);
    relax(w, ctx);
    const double t3 = milliseconds();
    return {t1 - t0, t2 - t1, t3 - t2};
}

}  // namespace fluid

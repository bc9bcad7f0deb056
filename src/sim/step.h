// One step of the fluid model, in its phases: four, and a fifth with obstacles in the box.
#pragma once

#include "sim/console.h"
#include "sim/input.h"
#include "sim/world.h"

namespace fluid {

struct stepcontext;

// The parts of a frame's work, in the order they run.
enum class phase { pour, integrate, search, report, relax, done };

// Told as each part of a frame's work begins, and when the work is done:
// the window's panel times the phases this way, and the simulation reads no
// clock.
class phasewatch {
public:
    virtual ~phasewatch() = default;
    // `p` begins; phase::done: the last one has ended.
    virtual void begin(phase p) = 0;
};

// Advances every particle of `w` by one step, carried out as `ctx` says:
// the phases below, in this order. What each leaves for the next:
// searchresult.h.
void step(world& w, stepcontext& ctx, input& in, console& out, phasewatch* watch = nullptr);

// Applies last step's displacement, integrates, adds wall and mouse terms and
// bins every particle into its cell.
void integrate(world& w, stepcontext& ctx, input& in);
// Offers the grid's candidate pairs to the pair test, accumulating densities
// and writing neighbour records: the search (search/search.h).
void searchneighbors(world& w, stepcontext& ctx);
// The instructions the search runs on in `ctx`: "AVX2", "SSE2" (any
// x86-64) or "C++" (the plain build elsewhere).
const char* searchpath(const stepcontext& ctx);
// Prints the neighbour-search report when the space bar was hit.
void report(const world& w, input& in, console& out);
// Resets the pair counters, forms pressures, relaxes every recorded pair and
// empties the cells.
void relax(world& w, stepcontext& ctx);
// Keeps every particle out of the obstacles (obstacles.h): one whose path
// would enter one stops at its surface and slides along it. Nothing at all
// with none (timed with the relaxation).
void collide(world& w, stepcontext& ctx);

}  // namespace fluid

// One step of the fluid model, in its four phases, and the frame around it.
#pragma once

#include "platform/console.h"
#include "platform/input.h"
#include "platform/random.h"
#include "sim/world.h"

namespace fluid {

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

// One frame, minus drawing: the Escape query, pouring while A is held, then
// step. Returns false, having done nothing else, when Escape was hit.
bool runframe(world& w, platform::input& in, platform::console& out, platform::random& rng,
              phasewatch* watch = nullptr);

// A paused frame: the Escape query alone. Returns false when Escape was hit.
bool pausedframe(platform::input& in);

// Advances every particle of `w` by one step: the phases below, in this
// order. What each leaves for the next: searchresult.h.
void step(world& w, platform::input& in, platform::console& out, phasewatch* watch = nullptr);

// Applies last step's displacement, integrates, adds wall and mouse terms and
// bins every particle into its cell.
void integrate(world& w, platform::input& in);
// Offers the grid's candidate pairs to the pair test, accumulating densities
// and writing neighbour records.
void searchneighbors(world& w);
// Whether this processor can take the search's AVX2 build (the default of
// world::searchwithavx2).
bool searchavx2supported();
// The instructions the search of `w` runs on: "AVX2", "SSE2" (any x86-64)
// or "C++" (the plain build elsewhere).
const char* searchpath(const world& w);
// Prints the neighbour-search report when the space bar was hit.
void report(const world& w, platform::input& in, platform::console& out);
// Resets the pair counters, forms pressures, relaxes every recorded pair and
// empties the cells.
void relax(world& w);

}  // namespace fluid

// One step of the fluid model, in its four phases, and the frame around it.
#pragma once

#include "platform/console.h"
#include "platform/input.h"
#include "platform/random.h"
#include "sim/world.h"

namespace fluid {

// One frame, minus drawing: the Escape query, pouring while A is held, then
// step. Returns false, having done nothing else, when Escape was hit.
bool runframe(world& w, platform::input& in, platform::console& out, platform::random& rng);

// Advances every particle of `w` by one step: the phases below, in this
// order. What each leaves for the next: searchresult.h.
void step(world& w, platform::input& in, platform::console& out);

// Applies last step's displacement, integrates, adds wall and mouse terms and
// bins every particle into its cell.
void integrate(world& w, platform::input& in);
// Offers the grid's candidate pairs to the pair test, accumulating densities
// and writing neighbour records.
void searchneighbors(world& w);
// Whether this processor can take the search's AVX2 build (the default of
// world::searchwithavx2).
bool searchavx2supported();
// Prints the neighbour-search report when the space bar was hit.
void report(const world& w, platform::input& in, platform::console& out);
// Resets the pair counters, forms pressures, relaxes every recorded pair and
// empties the cells.
void relax(world& w);

// Tests one candidate pair; an accepted pair adds to both densities and
// leaves a record with `a`.
void pairtest(world& w, point& a, point& b);

}  // namespace fluid

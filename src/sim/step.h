// One step of the fluid model, in its four phases.
#pragma once

#include "platform/console.h"
#include "platform/input.h"
#include "sim/records.h"

namespace fluid {

// Advances every particle by one step: the phases below, in this order.
void step(platform::input& in, platform::console& out);

// Applies last step's displacement, integrates, adds wall and mouse terms and
// bins every particle into its cell.
void integrate(platform::input& in);
// Offers the grid's candidate pairs to pairtest, accumulating densities and
// writing neighbour records.
void searchneighbors();
// Whether searchneighbors takes its AVX2 build: true where the processor has
// AVX2 (and the bit instructions that came with it). Both builds give the
// same bits; tests set this to compare them.
extern bool searchwithavx2;
// Prints the neighbour-search report when the space bar was hit.
void report(platform::input& in, platform::console& out);
// Resets the pair counters, forms pressures, relaxes every recorded pair and
// empties the cells.
void relax();

// Tests one candidate pair; an accepted pair adds to both densities and
// leaves a record with `a`.
void pairtest(point& a, point& b);

}  // namespace fluid

// Consistency checks of the simulation state, for tests, soak runs and the
// benchmark. Each returns an empty string when the state is sound (or two
// states agree), else what is wrong.
#pragma once

#include <string>

#include "sim/world.h"

namespace fluid {

// Between integrate and searchneighbors: every live particle stands in
// exactly one cell, once, and each cell lists its particles in ascending
// index order.
std::string checkbinned(const world& w);

// After a whole step: IDs equal indices, the cells are empty, the pair
// counters are 0, and every particle's neighborcnt equals the records it
// holds, each naming a live particle.
std::string checkstepped(const world& w);

// What tells two worlds apart: the particle count, the pair counters, a
// particle's fields, its records slot by slot, or a cell's particles; else
// an empty string. Where a particle's records lie in the store is left
// out: a step cut into several tiles lays the store out otherwise, and nothing
// reads a record but through its holder (recordat).
std::string difference(const world& a, const world& b);

// The same things as bytes, for keeping a world's state to compare later:
// two worlds differ exactly when their states do.
std::string statebytes(const world& w);

}  // namespace fluid

// Consistency checks of the simulation state, for tests and soak runs. Each
// returns an empty string when the state is sound, else what is wrong.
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

}  // namespace fluid

// One simulation: its particles, cells, records and counters, the model's
// state and nothing else (how its steps run and their working memory:
// context.h). Nothing of a simulation lives anywhere else, so any number of
// worlds can run side by side in one process.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/context.h"
#include "sim/parameters.h"
#include "sim/emitters.h"
#include "sim/obstacles.h"
#include "sim/records.h"
#include "sim/searchresult.h"

namespace fluid {

struct world {
    // No particles, every cell built and empty, the counters zero.
    world();

    parameters params;             // gravity, stiffnesses, viscosity in force
    pointarray allpoints;          // particle ID n at index n
    std::int32_t lastpoint = -1;   // index of the last live particle
    std::int32_t nextid = 0;       // ID of the next particle created
    std::vector<grid> cells;       // cellcount cells, cellindex order
    recordstore neighbors;         // this step's records, all particles
    // Pair counters of this step's search. 64 bits: a scene of a few hundred
    // thousand particles in a dense block is offered billions of candidates.
    std::uint64_t pairtests = 0;
    std::uint64_t pairhits = 0;
    obstacleset obstacles;         // the solid shapes in the box (obstacles.h)
    emitterset emitters;           // the sources in the box (emitters.h)
};

// `w` as made (no particles, every cell empty with its first room, the
// counters zero), in the memory it holds: a restart costs no allocation.
void clearworld(world& w);

// Appends point::Create(x, y) at index lastpoint + 1 and raises lastpoint.
point& addparticle(world& w, float x, float y);

// Record `slot` (0 .. neighborcnt - 1) of particle p in this step.
inline neighbor recordof(const world& w, const point& p, std::int32_t slot) {
    return recordof(w.neighbors, w.allpoints, p, slot);
}

}  // namespace fluid

// One simulation: its particles, cells and records, and the phases' working
// memory. Nothing of a simulation lives anywhere else, so any number of
// worlds can run side by side in one process.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/records.h"
#include "sim/searchresult.h"
#include "sim/search/searchslots.h"

namespace fluid {

// What the relaxation reads and writes of every particle, by index, packed
// so that the other particle of a record costs one cache line at most.
struct relaxstate {
    float press, press_near, fx, fy;
};

struct world {
    // No particles, every cell built and empty, the counters zero.
    world();

    pointarray allpoints;          // particle ID n at index n
    std::int32_t lastpoint = -1;   // index of the last live particle
    std::int32_t nextid = 0;       // ID of the next particle created
    std::vector<grid> cells;       // cellcount cells, cellindex order
    recordstore neighbors;         // this step's records, all particles
    // Pair counters of this step's search. 64 bits: a scene of a few hundred
    // thousand particles in a dense block is offered billions of candidates.
    std::uint64_t pairtests = 0;
    std::uint64_t pairhits = 0;

    // Working memory of the search and the relaxation, kept from step to
    // step so that a step allocates nothing once the scene stops growing.
    detail::searchslots slots;
    std::vector<relaxstate> relaxed;

    // Whether searchneighbors takes its AVX2 build: true where the
    // processor has AVX2 (and the bit instructions that came with it). Both
    // builds give the same bits; tests clear this to compare them.
    bool searchwithavx2;
};

// Appends point::Create(x, y) at index lastpoint + 1 and raises lastpoint.
point& addparticle(world& w, float x, float y);

// Record `slot` (0 .. neighborcnt - 1) of particle p in this step.
inline neighbor recordof(const world& w, const point& p, std::int32_t slot) { return recordof(w.neighbors, p, slot); }

}  // namespace fluid

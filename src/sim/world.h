// One simulation: its particles, cells and records, and the phases' working
// memory. Nothing of a simulation lives anywhere else, so any number of
// worlds can run side by side in one process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/records.h"
#include "sim/scratch.h"
#include "sim/search/searchslots.h"
#include "sim/searchresult.h"
#include "sim/tiles.h"
#include "sim/workers.h"

namespace fluid {

// A particle's position, x and y.
struct position {
    float x, y;
};

namespace detail {

// The binning's working memory on several threads (integrate.cpp), besides
// its counts of particles per part and cell in the workspace.
struct binning {
    // The pointer as read for each particle while a button is held, one
    // entry per change: from particle `from` on, (x, y).
    struct reading {
        std::int32_t from;
        int x, y;
    };
    std::vector<reading> readings;
};

// The relaxation's working memory on several threads (relax.cpp), besides
// its tiles' lists in the workspace.
struct relaxtiles {
    // Where each tile's list starts.
    std::vector<std::int32_t> first;
    // By part and tile (part-major): the part's entries for the tile, then
    // where the next goes.
    std::vector<std::int32_t> counts;
    // By index, a bit a particle: whether it holds a record of length zero,
    // which the relaxation marks once every tile is done with the records.
    std::unique_ptr<std::atomic<std::uint64_t>[]> haszero;
    std::size_t haszerowords = 0;
};

}  // namespace detail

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
    // step so that a step allocates nothing once the scene stops growing;
    // and what the phases lend each other (scratch.h).
    detail::searchslots slots;
    detail::scratch workspace;

    // The threads its steps run on, not owned: none, or a pool of one, is
    // the calling thread alone, every phase as a single pass.
    workers* pool = nullptr;
    // Whether a pool of one takes the passes of several threads all the
    // same, tile by tile: the benchmark measures what cutting the work
    // costs, and tests hold those passes to the bits of the single ones
    // where no second thread runs.
    bool tiledalone = false;
    // How a step on several threads cuts the grid. Tests cut it otherwise
    // to show that the results do not depend on it.
    tiling tiles;
    // By index, on several threads: the cell each particle was binned into
    // this step (cellindex) and where it stood, left by integrate with the
    // cells.
    std::vector<std::uint16_t> cellof;
    std::vector<position> positionof;
    detail::binning binned;
    detail::relaxtiles relaxing;

    // Whether searchneighbors takes its AVX2 build: true where the
    // processor has AVX2 (and the bit instructions that came with it). Both
    // builds give the same bits; tests clear this to compare them.
    bool searchwithavx2;
};

// Whether the phases of a step of `w` take the passes that share their
// work among threads. (A world of a billion particles, which no memory
// holds, would not fit the relaxation's lists of indices and flags.)
inline bool threaded(const world& w) {
    return w.pool != nullptr && (w.pool->count() > 1 || w.tiledalone) && w.lastpoint < (std::int32_t{1} << 30) - 1;
}

// Appends point::Create(x, y) at index lastpoint + 1 and raises lastpoint.
point& addparticle(world& w, float x, float y);

// Record `slot` (0 .. neighborcnt - 1) of particle p in this step.
inline neighbor recordof(const world& w, const point& p, std::int32_t slot) {
    return recordof(w.neighbors, w.allpoints, p, slot);
}

}  // namespace fluid

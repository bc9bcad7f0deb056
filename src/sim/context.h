// How a world's steps are carried out, beside the world itself: the threads
// they run on, how those cut the grid, which build of the search runs, and
// every phase's working memory. None of it is the model's state: any
// context steps any world to the same bits, and a world rebuilt for a
// restart keeps its context, threads, tiling and memory whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/parallel.h"
#include "sim/scratch.h"
#include "sim/search/search.h"
#include "sim/search/searchslots.h"
#include "sim/tiles.h"

namespace fluid {

namespace detail {

// The binning's working memory (integrate.cpp), besides its counts of
// particles per part and cell in the workspace.
struct binning {
    // The pointer as read for each particle while a button is held, one
    // entry per change: from particle `from` on, (x, y).
    struct reading {
        std::int32_t from;
        int x, y;
    };
    std::vector<reading> readings;
};

// The relaxation's working memory on several tiles (relax.cpp), besides
// its tiles' lists in the workspace.
struct relaxtiles {
    // By part and tile (part-major): where the part's entries for the tile
    // start in the lists, and where they end.
    std::vector<std::int32_t> begin, end;
    // By index, a bit a particle: whether it holds a record of length zero,
    // which the relaxation marks once every tile is done with the records.
    std::unique_ptr<std::atomic<std::uint64_t>[]> haszero;
    std::size_t haszerowords = 0;
};

}  // namespace detail

struct stepcontext {
    // The threads the steps run on, not owned: none is the calling thread
    // alone, as is a pool of one.
    parallelfor* pool = nullptr;
    // From how many particles a step takes the pool's threads: below, it
    // runs on the calling thread alone and the pool's threads sleep. Waking
    // them and waiting for the last at the end of every pass costs tens of
    // microseconds a step, as much as a small scene's whole step: on the
    // 15 processors of 2027-01-02, 7 threads broke even with one at about
    // 1,300 particles and gained 1.4 times at 3,000, two threads lost still
    // at 3,000 (docs/performance.md, "Small scenes on one thread"). Tests
    // set 0 to run the smallest scenes on every thread.
    static constexpr std::int32_t fewestforthreads = 3000;
    std::int32_t threadsfrom = fewestforthreads;
    // How the grid is cut: as the number of threads says (tilesfor), unless
    // a cut is chosen (tiling::cut).
    tiling tiles;
    // The cut of tiling::balancefrom threads or more when none is chosen,
    // balanced for this step's cells as the search begins
    // (searchneighbors); the default cut until then.
    tiling balanced;
    // Whether searchneighbors takes its AVX2 build: true where the
    // processor has AVX2 (and the bit instructions that came with it). Both
    // builds give the same bits; tests clear this to compare them.
    bool searchwithavx2 = searchavx2supported();

    // Working memory of the phases, kept from step to step so that a step
    // allocates nothing once the scene stops growing; and what the phases
    // lend each other (scratch.h). Nothing in it outlives the step that
    // fills it, so a context may step one world, then another.
    detail::searchslots slots;
    detail::scratch workspace;
    // By index: the cell each particle was binned into this step
    // (cellindex) and where it stood, left by integrate with the cells.
    std::vector<std::uint16_t> cellof;
    std::vector<position> positionof;
    detail::binning binned;
    detail::relaxtiles relaxing;

    // The threads a step of `particles` runs on: the pool's from
    // threadsfrom particles on, else the calling thread's alone.
    parallelfor& threads(std::int32_t particles) {
        static callingthread alone;
        return pool != nullptr && particles >= threadsfrom ? *pool : alone;
    }
    // The tiles of a step on `threads` threads: the chosen cut, or else
    // as tiles.h has it, one tile of the whole grid on one thread, the
    // default cut on a few and the balanced one on more.
    const tiling& tilesfor(int threads) const {
        if (tiles.chosen()) return tiles;
        if (threads <= 1) return tiling::whole();
        return threads >= tiling::balancefrom ? balanced : tiles;
    }
};

}  // namespace fluid

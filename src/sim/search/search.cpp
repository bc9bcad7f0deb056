// The second phase of the step: every pair of particles closer than h, found
// cell by cell, adds to both particles' density sums and leaves a record.
// Intermediates and their roundings: the convention in arith/extended.h.
#include "sim/search/search.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "arith/numeric.h"
#include "sim/pairarith.h"
#include "sim/search/pairsearch.h"
#include "sim/search/searchslots.h"

namespace fluid {

namespace {

using detail::pairsearch;

// The walks of one tile (pairsearch::walk). A walk over the whole grid
// owns every particle: the walk without the tile's tests of ownership.
template <bool wide>
void counttile(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    pairsearch<wide> counting(g.slots, g.cells, g.neighbors);
    if (tiles.iswhole())
        counting.template walk<false>();
    else
        counting.template walk<false, true>(tiles.tiles()[static_cast<std::size_t>(t)]);
}

template <bool wide>
void maketile(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    pairsearch<wide> making(g.slots, g.cells, g.neighbors);
    if (tiles.iswhole())
        making.template walk<true>();
    else
        making.template walk<true, true>(tiles.tiles()[static_cast<std::size_t>(t)]);
    g.slots.tiletests[static_cast<std::size_t>(t)] = making.tests();
    g.slots.tilehits[static_cast<std::size_t>(t)] = making.hits();
}

// One build of the search: the walks of a tile.
struct searchbuild {
    void (*count)(const searchgrid&, const tiling&, std::int32_t);
    void (*make)(const searchgrid&, const tiling&, std::int32_t);
};

#if FLUID_AVX2
// The search compiled twice, everything it calls inlined: for any x86-64,
// and for processors with AVX2, whose three-operand forms of the same SSE
// instructions save register copies, and with the bit instructions (popcnt,
// tzcnt, blsr) that came with it (docs/performance.md has what each saves).
// The arithmetic is the same instructions on the same operands, so the bits
// are too (tests/sim/search/search_test.cpp runs a scene both ways).
__attribute__((flatten)) void counttilebaseline(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    counttile<false>(g, tiles, t);
}
__attribute__((flatten)) void maketilebaseline(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    maketile<false>(g, tiles, t);
}
#define FLUID_AVX2_BUILD __attribute__((target("avx2,popcnt,bmi,bmi2"), flatten))
FLUID_AVX2_BUILD void counttileavx2(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    counttile<true>(g, tiles, t);
}
FLUID_AVX2_BUILD void maketileavx2(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    maketile<true>(g, tiles, t);
}
#undef FLUID_AVX2_BUILD
constexpr searchbuild baseline{counttilebaseline, maketilebaseline};
constexpr searchbuild avx2{counttileavx2, maketileavx2};

// AVX2 and the bit instructions that came with it (every such processor has
// them; the test is for completeness).
bool hasavx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}
#else
// Elsewhere one build, in plain C++.
__attribute__((flatten)) void counttilebaseline(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    counttile<false>(g, tiles, t);
}
__attribute__((flatten)) void maketilebaseline(const searchgrid& g, const tiling& tiles, std::int32_t t) {
    maketile<false>(g, tiles, t);
}
constexpr searchbuild baseline{counttilebaseline, maketilebaseline};
constexpr searchbuild avx2 = baseline;
bool hasavx2() { return false; }
#endif

// The search, in tiles (tiles.h): the walks of pairsearch. Per particle the
// search makes, in the order it visits the anchors: as a partner of the
// particles of the above-left cell, of the left cell and then
// (anti-diagonal) of the below-left cell's, of the cell above and then as
// the holder of its anti-diagonal pairs with the above-right cell, and last
// in its own cell as a partner of the earlier particles and the holder of
// its own pairs. The holders of its records and of the pairs that add to
// its sums are thus in its cell and the cells left, above, above-left and
// below-left of it, all anchors of its tile's walk, visited in the same
// order: every tile makes exactly its particles' records and sums, in
// order, whatever the tiles are and whichever thread takes which. The
// counting walk must be over for every tile before any makes its records:
// a tile making the partner side of another tile's holder reads the
// holder's accepted candidates.
void search(const searchgrid& g, parallelfor& pool, const tiling& cut, const searchbuild& build,
            std::uint64_t& pairtests, std::uint64_t& pairhits) {
    detail::searchslots& sl = g.slots;
    sl.load(g.cells, g.allpoints, g.lastpoint, g.cellof, g.positionof, cut, pool, g.workspace);
    const std::vector<tile>& tiles = cut.tiles();
    const auto ntiles = static_cast<std::int32_t>(tiles.size());
    sl.tiletests.resize(static_cast<std::size_t>(ntiles));
    sl.tilehits.resize(static_cast<std::size_t>(ntiles));
    sl.tilerecords.resize(static_cast<std::size_t>(ntiles));
    // Tile t is job t: the pool deals the jobs to the threads in the same
    // blocks every time (exec/workers.h), so a thread keeps its part of the
    // screen from phase to phase.
    const bool whole = cut.iswhole();
    pool.run(ntiles, [&](std::int32_t job) {
        // The whole grid's holders' records are counted by place below.
        if (whole) {
            std::fill(sl.count.begin(), sl.count.end(), 0);
            std::fill(sl.uneven.begin(), sl.uneven.end(), 0);
            build.count(g, cut, job);
            return;
        }
        const tile& own = tiles[static_cast<std::size_t>(job)];
        // A tile's counting walk counts and marks its own holders alone.
        sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t u) {
            sl.count[static_cast<std::size_t>(u)] = 0;
            sl.uneven[static_cast<std::size_t>(u)] = 0;
        });
        build.count(g, cut, job);
        std::size_t records = 0;
        sl.eachslot(own.c0, own.c1, own.r0, own.r1,
                    [&](std::int32_t u) { records += static_cast<std::size_t>(sl.count[static_cast<std::size_t>(u)]); });
        sl.tilerecords[static_cast<std::size_t>(job)] = records;
    });
    // Each particle's records go in one run. Where a run lies is the
    // search's own business: the records and their order in each run are
    // the same. On several tiles the records go tile by tile, a tile's runs
    // in the order of its slots (eachslot), placed by the tile before its
    // making walk: a tile's records then lie in one stretch of the store,
    // which its own thread writes and the relaxation's tile reads, and no
    // other pass touches the slots' cursors. The whole grid's runs go in
    // index order, the order in which the relaxation reads them.
    std::size_t total = 0;
    if (whole) {
        total = sl.place(g.lastpoint);
    } else {
        for (std::size_t& records : sl.tilerecords) {
            const std::size_t here = records;
            records = total;
            total += here;
            if (total > recordstore::maxrecords) throw std::bad_alloc();
        }
    }
    g.neighbors.discard_and_resize(total);
    sl.records = total;
    pool.run(ntiles, [&](std::int32_t job) {
        const tile& own = tiles[static_cast<std::size_t>(job)];
        std::size_t at = sl.tilerecords[static_cast<std::size_t>(job)];
        // A tile's making walk reads and writes the sums of its own
        // particles alone.
        const bool zero = sl.sumszero, placed = whole;
        if (zero || !placed) {
            sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t u) {
                const auto v = static_cast<std::size_t>(u);
                if (!placed) {
                    sl.next[v] = static_cast<std::int32_t>(at);
                    at += static_cast<std::size_t>(sl.count[v]);
                }
                if (zero) {
                    sl.rho[v] = 0;
                    sl.rho_near[v] = 0;
                }
            });
        }
        build.make(g, cut, job);
        // A tile is the only writer of its particles' sums and records:
        // once its making walk is done they are final, and it hands them
        // back itself, from its own cache. The whole grid hands them back
        // in index order.
        if (whole)
            sl.store(g.allpoints, 0, g.lastpoint + 1);
        else
            sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t u) { sl.storeslot(g.allpoints, u); });
    });
    for (std::int32_t t = 0; t < ntiles; ++t) {
        pairtests += sl.tiletests[static_cast<std::size_t>(t)];
        pairhits += sl.tilehits[static_cast<std::size_t>(t)];
    }
}

}  // namespace

bool searchavx2supported() { return hasavx2(); }

const char* searchbuildname(bool withavx2) {
    if (withavx2) return "AVX2";
    return FLUID_SSE2 ? "SSE2" : "C++";
}

void search(const searchgrid& g, parallelfor& pool, const tiling& cut, bool withavx2, std::uint64_t& pairtests,
            std::uint64_t& pairhits) {
    search(g, pool, cut, withavx2 ? avx2 : baseline, pairtests, pairhits);
}

}  // namespace fluid

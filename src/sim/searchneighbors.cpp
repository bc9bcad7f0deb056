// The second phase of the step: every pair of particles closer than h, found
// cell by cell, adds to both particles' density sums and leaves a record.
// Intermediates and their roundings: the convention in arith/extended.h.
#include <algorithm>
#include <cmath>
#include <new>

#include "arith/numeric.h"
#include "sim/pairarith.h"
#include "sim/search/pairsearch.h"
#include "sim/search/searchslots.h"
#include "sim/step.h"

namespace fluid {

namespace {

using detail::pairsearch;

// Each pair of touching cells is served from one anchor: the anchor pairs its
// particles with its own later particles and with its right, lower and
// lower-right cells; the anti-diagonal pair (lower with right) comes after.
// Columns are the outer loop, so successive anchors are vertical neighbours.
template <bool wide>
void search(world& w, stepcontext& ctx) {
    ctx.slots.tiled = false;
    ctx.slots.load(w.cells, w.allpoints, w.lastpoint, ctx.workspace);
    pairsearch<wide> counting(ctx.slots, w.cells, w.neighbors);
    counting.template walk<false>();
    w.neighbors.discard_and_resize(ctx.slots.place(w.lastpoint));
    pairsearch<wide> making(ctx.slots, w.cells, w.neighbors);
    making.template walk<true>();
    ctx.slots.store(w.allpoints, w.lastpoint);
    w.pairtests += making.tests();
    w.pairhits += making.hits();
}

// The walks of one tile (pairsearch::walk), for the search on threads.
template <bool wide>
void counttile(world& w, stepcontext& ctx, std::int32_t t) {
    pairsearch<wide> counting(ctx.slots, w.cells, w.neighbors);
    counting.template walk<false, true>(ctx.tiles.tiles()[static_cast<std::size_t>(t)]);
}

template <bool wide>
void maketile(world& w, stepcontext& ctx, std::int32_t t) {
    pairsearch<wide> making(ctx.slots, w.cells, w.neighbors);
    making.template walk<true, true>(ctx.tiles.tiles()[static_cast<std::size_t>(t)]);
    ctx.slots.tiletests[static_cast<std::size_t>(t)] = making.tests();
    ctx.slots.tilehits[static_cast<std::size_t>(t)] = making.hits();
}

// One build of the search: the whole of it on the calling thread, and the
// walks of a tile.
struct searchbuild {
    void (*whole)(world&, stepcontext&);
    void (*count)(world&, stepcontext&, std::int32_t);
    void (*make)(world&, stepcontext&, std::int32_t);
};

#if FLUID_AVX2
// The search compiled twice, everything it calls inlined: for any x86-64,
// and for processors with AVX2, whose three-operand forms of the same SSE
// instructions save register copies, and with the bit instructions (popcnt,
// tzcnt, blsr) that came with it (docs/performance.md has what each saves).
// The arithmetic is the same instructions on the same operands, so the bits
// are too (tests/sim/search/search_test.cpp runs a scene both ways).
__attribute__((flatten)) void searchbaseline(world& w, stepcontext& ctx) { search<false>(w, ctx); }
__attribute__((flatten)) void counttilebaseline(world& w, stepcontext& ctx, std::int32_t t) { counttile<false>(w, ctx, t); }
__attribute__((flatten)) void maketilebaseline(world& w, stepcontext& ctx, std::int32_t t) { maketile<false>(w, ctx, t); }
#define FLUID_AVX2_BUILD __attribute__((target("avx2,popcnt,bmi,bmi2"), flatten))
FLUID_AVX2_BUILD void searchavx2(world& w, stepcontext& ctx) { search<true>(w, ctx); }
FLUID_AVX2_BUILD void counttileavx2(world& w, stepcontext& ctx, std::int32_t t) { counttile<true>(w, ctx, t); }
FLUID_AVX2_BUILD void maketileavx2(world& w, stepcontext& ctx, std::int32_t t) { maketile<true>(w, ctx, t); }
#undef FLUID_AVX2_BUILD
constexpr searchbuild baseline{searchbaseline, counttilebaseline, maketilebaseline};
constexpr searchbuild avx2{searchavx2, counttileavx2, maketileavx2};

// AVX2 and the bit instructions that came with it (every such processor has
// them; the test is for completeness).
bool hasavx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}
#else
// Elsewhere one build, in plain C++.
__attribute__((flatten)) void searchbaseline(world& w, stepcontext& ctx) { search<false>(w, ctx); }
__attribute__((flatten)) void counttilebaseline(world& w, stepcontext& ctx, std::int32_t t) { counttile<false>(w, ctx, t); }
__attribute__((flatten)) void maketilebaseline(world& w, stepcontext& ctx, std::int32_t t) { maketile<false>(w, ctx, t); }
constexpr searchbuild baseline{searchbaseline, counttilebaseline, maketilebaseline};
constexpr searchbuild avx2 = baseline;
bool hasavx2() { return false; }
#endif

// Whether a density sum starts at +0 (a -0 stays -0 when nothing is added).
bool startszero(float v) { return floatbits(v) == 0; }

// Whether a particle stands where integrate left it (the same bits).
bool samebits(const position& at, const point& p) {
    return floatbits(at.x) == floatbits(p.x) && floatbits(at.y) == floatbits(p.y);
}

// The slots filled from the cells on the threads, as searchslots::load
// fills them: each slot's particle and position, tile by tile (tiles.h),
// the positions as integrate left them by index (stepcontext::positionof), which
// is 8 bytes a particle to read where a particle is 80; then a pass by
// index that reads the particles in order and checks what the tiles'
// passes took on trust (positions, sums), and that they are binned where
// cellof says, which the relaxation's tiles rely on (searchslots::tiled).
// Each tile's thread then finds its slots in its own cache for the walks:
// slots written scattered from a pass by index would each sit in whichever
// core wrote them last.
void loadthreaded(world& w, stepcontext& ctx) {
    detail::searchslots& sl = ctx.slots;
    const auto particles = static_cast<std::size_t>(w.lastpoint + 1);
    sl.first.resize(static_cast<std::size_t>(cellcount));
    std::size_t total = 0;
    for (std::int32_t col = 0; col <= gridw; ++col) {
        for (std::int32_t row = 0; row <= gridh; ++row) {
            const std::int32_t c = cellindex(col, row);
            sl.first[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(total);
            total += static_cast<std::size_t>(w.cells[static_cast<std::size_t>(c)].numpoints);
        }
    }
    for (auto* v : {&sl.id, &sl.next, &sl.count}) v->resize(total);
    sl.takemasks(ctx.workspace, total);
    sl.uneven.resize(total);
    // x and y have room for the eight-wide reads past the last slot.
    for (auto* v : {&sl.x, &sl.y}) v->resize(total + 7);
    for (auto* v : {&sl.rho, &sl.rho_near}) v->resize(total);
    // A particle not binned takes no part in the search (none is, after
    // integrate).
    const bool everyone = total == particles;
    if (everyone)
        sl.slotof.resize(particles);
    else
        sl.slotof.assign(particles, -1);

    const std::vector<tile>& tiles = ctx.tiles.tiles();
    const indexparts parts(w.lastpoint + 1);
    // By tile and by part: bit 0, every particle binned where cellof says;
    // bit 1, every density sum in range; bit 2, every sum +0; bit 3, every
    // position as integrate left it.
    sl.partfound.assign(std::max(tiles.size(), static_cast<std::size_t>(parts.count)), 15);
    const bool hascellof = ctx.cellof.size() == particles;
    const bool haspositions = ctx.positionof.size() == particles;
    ctx.pool->run(static_cast<std::int32_t>(tiles.size()), [&](std::int32_t t) {
        const tile& own = tiles[static_cast<std::size_t>(t)];
        bool where = hascellof;
        for (std::int32_t col = own.c0; col < own.c1; ++col) {
            for (std::int32_t row = own.r0; row < own.r1; ++row) {
                const std::int32_t c = cellindex(col, row);
                const grid& g = w.cells[static_cast<std::size_t>(c)];
                auto s = static_cast<std::size_t>(sl.first[static_cast<std::size_t>(c)]);
                for (std::int32_t m = 0; m < g.numpoints; ++m, ++s) {
                    const std::int32_t i = g.points[static_cast<std::size_t>(m)];
                    sl.id[s] = i;
                    sl.slotof[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s);
                    if (where && ctx.cellof[static_cast<std::size_t>(i)] != c) where = false;
                    if (haspositions) {
                        const position& at = ctx.positionof[static_cast<std::size_t>(i)];
                        sl.x[s] = at.x;
                        sl.y[s] = at.y;
                    }
                }
            }
        }
        if (!where) sl.partfound[static_cast<std::size_t>(t)] &= 14;
    });
    ctx.pool->run(parts.count, [&](std::int32_t part) {
        bool inrange = true, zero = true, placed = haspositions;
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
            if (!everyone && sl.slotof[static_cast<std::size_t>(i)] < 0) continue;
            const point& p = w.allpoints[i];
            if (!startszero(p.rho) || !startszero(p.rho_near)) zero = false;
            if (!detail::searchslots::sum_starts_in_range(p.rho_near)) inrange = false;
            if (placed && !samebits(ctx.positionof[static_cast<std::size_t>(i)], p)) placed = false;
        }
        std::uint8_t& found = sl.partfound[static_cast<std::size_t>(part)];
        if (!inrange) found &= 13;
        if (!zero) found &= 11;
        if (!placed) found &= 7;
    });
    bool where = everyone, placed = true;
    sl.sumsinrange = true;
    sl.sumszero = true;
    for (const std::uint8_t found : sl.partfound) {
        if ((found & 1) == 0) where = false;
        if ((found & 2) == 0) sl.sumsinrange = false;
        if ((found & 4) == 0) sl.sumszero = false;
        if ((found & 8) == 0) placed = false;
    }
    // After integrate every sum is zero, and each tile's making walk starts
    // its own from zero (searchthreaded). Sums and positions left otherwise
    // (a search without integrate before it, a particle moved by hand since)
    // go into the slots from the particles.
    if (!sl.sumszero || !placed) {
        const bool sums = !sl.sumszero;
        ctx.pool->run(parts.count, [&](std::int32_t part) {
            for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
                const std::int32_t at = sl.slotof[static_cast<std::size_t>(i)];
                if (at < 0) continue;
                const point& p = w.allpoints[i];
                const auto u = static_cast<std::size_t>(at);
                sl.x[u] = p.x;
                sl.y[u] = p.y;
                if (sums) {
                    sl.rho[u] = p.rho;
                    sl.rho_near[u] = p.rho_near;
                }
            }
        });
    }
    sl.tiled = where;
}

// The search on the threads of ctx.pool, the same bits: the walks of
// pairsearch in tiles (tiles.h). Per particle the search makes, in the
// order it visits the anchors: as a partner of the particles of the
// above-left cell, of the left cell and then (anti-diagonal) of the
// below-left cell's, of the cell above and then as the holder of its
// anti-diagonal pairs with the above-right cell, and last in its own cell
// as a partner of the earlier particles and the holder of its own pairs.
// The holders of its records and of the pairs that add to its sums are thus
// in its cell and the cells left, above, above-left and below-left of it,
// all anchors of its tile's walk, visited in the same order: every tile
// makes exactly its particles' records and sums, in order, whatever the
// tiles are and whichever thread takes which. The counting walk must be
// over for every tile before any makes its records: a tile making the
// partner side of another tile's holder reads the holder's accepted
// candidates.
void searchthreaded(world& w, stepcontext& ctx, const searchbuild& build) {
    loadthreaded(w, ctx);
    detail::searchslots& sl = ctx.slots;
    const auto ntiles = static_cast<std::int32_t>(ctx.tiles.tiles().size());
    sl.tiletests.resize(static_cast<std::size_t>(ntiles));
    sl.tilehits.resize(static_cast<std::size_t>(ntiles));
    // Tile t is job t: the pool deals the jobs to the threads in the same
    // blocks every time (exec/workers.h), so a thread keeps its part of the
    // screen from phase to phase.
    //
    // The records go tile by tile, each particle's in one run, a tile's
    // runs in the order of its slots (eachslot). Each tile counts its own
    // holders' records after its counting walk and places their runs before
    // its making walk: a tile's records then lie in one stretch of the
    // store, which its own thread writes and the relaxation's tile reads,
    // and no other pass touches the slots' cursors. Where a run lies is the
    // search's own business: the records and their order in each run are
    // the same.
    const std::vector<tile>& tiles = ctx.tiles.tiles();
    sl.tilerecords.resize(static_cast<std::size_t>(ntiles));
    ctx.pool->run(ntiles, [&](std::int32_t job) {
        const tile& own = tiles[static_cast<std::size_t>(job)];
        // A tile's counting walk counts and marks its own holders alone.
        sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t u) {
            sl.count[static_cast<std::size_t>(u)] = 0;
            sl.uneven[static_cast<std::size_t>(u)] = 0;
        });
        build.count(w, ctx, job);
        std::size_t records = 0;
        sl.eachslot(own.c0, own.c1, own.r0, own.r1,
                    [&](std::int32_t u) { records += static_cast<std::size_t>(sl.count[static_cast<std::size_t>(u)]); });
        sl.tilerecords[static_cast<std::size_t>(job)] = records;
    });
    std::size_t total = 0;
    for (std::size_t& records : sl.tilerecords) {
        const std::size_t here = records;
        records = total;
        total += here;
        if (total > recordstore::maxrecords) throw std::bad_alloc();
    }
    w.neighbors.discard_and_resize(total);
    ctx.pool->run(ntiles, [&](std::int32_t job) {
        const tile& own = tiles[static_cast<std::size_t>(job)];
        std::size_t at = sl.tilerecords[static_cast<std::size_t>(job)];
        // A tile's making walk reads and writes the sums of its own
        // particles alone.
        const bool zero = sl.sumszero;
        sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t u) {
            const auto v = static_cast<std::size_t>(u);
            sl.next[v] = static_cast<std::int32_t>(at);
            at += static_cast<std::size_t>(sl.count[v]);
            if (zero) {
                sl.rho[v] = 0;
                sl.rho_near[v] = 0;
            }
        });
        build.make(w, ctx, job);
    });

    const indexparts parts(w.lastpoint + 1);
    ctx.pool->run(parts.count, [&](std::int32_t part) {
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
            const std::int32_t at = sl.slotof[static_cast<std::size_t>(i)];
            if (at < 0) continue;
            point& p = w.allpoints[i];
            const auto u = static_cast<std::size_t>(at);
            p.rho = sl.rho[u];
            p.rho_near = sl.rho_near[u];
            p.neighborcnt = sl.count[u];
            p.nbrsplit = sl.count[u];
            p.nbrfirst = sl.next[u] - sl.count[u];
            p.nbrsecond = 0;
        }
    });
    for (std::int32_t t = 0; t < ntiles; ++t) {
        w.pairtests += sl.tiletests[static_cast<std::size_t>(t)];
        w.pairhits += sl.tilehits[static_cast<std::size_t>(t)];
    }
}

}  // namespace

bool searchavx2supported() { return hasavx2(); }

const char* searchpath(const stepcontext& ctx) {
    if (ctx.searchwithavx2) return "AVX2";
    return FLUID_SSE2 ? "SSE2" : "C++";
}

void searchneighbors(world& w, stepcontext& ctx) {
    const searchbuild& build = ctx.searchwithavx2 ? avx2 : baseline;
    if (threaded(w, ctx))
        searchthreaded(w, ctx, build);
    else
        build.whole(w, ctx);
}

}  // namespace fluid

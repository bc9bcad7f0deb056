// The neighbour search's working copy of the binned particles, slot by slot.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "arith/numeric.h"
#include "sim/parallel.h"
#include "sim/records.h"
#include "sim/scratch.h"
#include "sim/searchresult.h"
#include "sim/tiles.h"

namespace fluid {

// A particle's position, x and y.
struct position {
    float x, y;
};

}  // namespace fluid

namespace fluid::detail {

// A holder's blocks of candidates, in the order the plain pair test offers
// them: its own cell's later slots, the right, lower and lower-right cells'
// slots, and, as the lower particle of an anchor, the anchor's right cell
// (anti-diagonal pairs).
enum searchblock : std::uint8_t { ownblock, rightblock, lowerblock, lowerrightblock, antidiagonalblock };
inline constexpr std::size_t searchblocks = 5;
// The words of a block's masks: blocks of up to 128 candidates have them.
inline constexpr std::size_t maskwords = 2;

// The search works on a copy of the binned particles' positions and density
// sums laid out cell by cell in the order it visits the cells (column by
// column, top to bottom), so that every cell's particles, and a cell and the
// one below it, sit next to each other in memory. The particles themselves
// are read and written only in index order, in one pass before the search
// and one after: the slot arrays are small enough to stay in cache, the
// particles are not.
struct searchslots {
    std::vector<std::int32_t> first;   // by cellindex: the cell's first slot
    std::vector<std::int32_t> id;      // by slot: the particle's index
    std::vector<std::int32_t> slotof;  // by index: the particle's slot
    std::vector<float> x, y, rho, rho_near;
    // By slot: the number of records the particle holds, and where the next
    // one goes.
    std::vector<std::int32_t> count, next;
    // By slot, for each of the particle's blocks of candidates (searchblock):
    // the accepted candidates, bit k for the k-th slot of the block, as the
    // counting walk found them for the making walk, and of those the ones
    // that fail squaresexact (written only where there are any: the block's
    // bit in `uneven` says so), maskwords words a block, the second for
    // candidates 64 to 127 (only written where the block has them). Blocks
    // of more than 128 candidates have neither and are screened again. They
    // live in the context's workspace (scratch.h), from the counting walk to
    // the making walk, slot a's words from a * searchblocks * maskwords.
    std::uint64_t* accepted = nullptr;
    std::uint64_t* inexact = nullptr;
    // By slot: bit b set when an accepted pair of block b fails
    // squaresexact, so that the pair's distance must be checked.
    std::vector<std::uint8_t> uneven;
    // Whether every density sum starts where the double-precision forms
    // of the search hold (addweight): zero or in [2^-126, 2^100).
    bool sumsinrange = true;
    // Whether every density sum starts at +0, as integrate leaves them, so
    // that each tile zeroes its own.
    bool sumszero = false;

    // What the relaxation's tiles rely on (relax.cpp): whether every
    // particle is binned where the step context's cellof says, and how many
    // records this search made (records made one by one after it grow the
    // store).
    bool binnedascellof = false;
    std::size_t records = 0;
    // Each tile's counters of this step.
    std::vector<std::uint64_t> tiletests, tilehits;
    // By part of the indices, then by tile: what loading them found (load).
    // By tile: its holders' records, then where its first run goes.
    std::vector<std::uint8_t> partfound;
    // The loading's jobs in the order dealt: tiles, then parts (load).
    std::vector<std::int32_t> order;
    std::vector<std::size_t> tilerecords;

    // Whether a near density sum (the one addweight forms) starting at v is
    // where addweight holds: zero or in [2^-126, 2^100).
    static bool sum_starts_in_range(float v) {
        const std::uint32_t b = floatbits(v);
        constexpr std::uint32_t lowest = 0x00800000, highest = 0x71800000;  // 2^-126, 2^100
        return b == 0 || (b >= lowest && b < highest);
    }

    // Calls f(s) for every slot of the cells in columns c0 .. c1 - 1, rows
    // r0 .. r1 - 1 (a tile), column by column: each column's cells are one
    // run of slots. The slots must be loaded.
    template <class F>
    void eachslot(std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1, F&& f) const {
        const auto total = static_cast<std::int32_t>(id.size());
        for (std::int32_t col = c0; col < c1; ++col) {
            const std::int32_t begin = first[static_cast<std::size_t>(cellindex(col, r0))];
            const std::int32_t end = r1 <= gridh ? first[static_cast<std::size_t>(cellindex(col, r1))]
                                     : col < gridw ? first[static_cast<std::size_t>(cellindex(col + 1, 0))]
                                                   : total;
            for (std::int32_t s = begin; s < end; ++s) f(s);
        }
    }

    // The accepted and inexact candidates' masks for `slots` slots, in
    // `workspace`.
    void takemasks(scratch& workspace, std::size_t slots) {
        const std::size_t words = slots * searchblocks * maskwords;
        workspace.begin(2 * scratch::room<std::uint64_t>(words));
        accepted = workspace.take<std::uint64_t>(words);
        inexact = workspace.take<std::uint64_t>(words);
    }

    // Copies the binned particles of `cells` into the slots, on the threads
    // of `pool`: each slot's particle and position, tile by tile, the
    // positions as integrate left them by index (`positionof`, when it has
    // one for every particle), which is 8 bytes a particle to read where a
    // particle is 80; then a pass by index that reads the particles in
    // order and checks what the tiles' passes took on trust (the positions,
    // and whether the sums start at zero); and whether each particle is
    // binned where `cellof` says. Each tile's thread then finds its
    // slots in its own cache for the walks: slots written scattered from a
    // pass by index would each sit in whichever core wrote them last.
    void load(const std::vector<grid>& cells, const pointarray& allpoints, std::int32_t lastpoint,
              const std::vector<std::uint16_t>& cellof, const std::vector<position>& positionof, const tiling& tiles,
              parallelfor& pool, scratch& workspace) {
        const auto particles = static_cast<std::size_t>(lastpoint + 1);
        first.resize(static_cast<std::size_t>(cellcount));
        std::size_t total = 0;
        for (std::int32_t col = 0; col <= gridw; ++col) {
            for (std::int32_t row = 0; row <= gridh; ++row) {
                const std::int32_t c = cellindex(col, row);
                first[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(total);
                total += static_cast<std::size_t>(cells[static_cast<std::size_t>(c)].numpoints);
            }
        }
        for (auto* v : {&id, &next, &count}) v->resize(total);
        takemasks(workspace, total);
        uneven.resize(total);
        // x and y have room for the eight-wide reads past the last slot.
        for (auto* v : {&x, &y}) v->resize(total + 7);
        for (auto* v : {&rho, &rho_near}) v->resize(total);
        // A particle not binned takes no part in the search (none is, after
        // integrate).
        const bool everyone = total == particles;
        if (everyone)
            slotof.resize(particles);
        else
            slotof.assign(particles, -1);

        const std::vector<tile>& own = tiles.tiles();
        const auto ntiles = static_cast<std::int32_t>(own.size());
        const indexparts parts(lastpoint + 1, pool.count());
        // By part: bit 0, every density sum in range; bit 1, every sum +0;
        // bit 2, every position as integrate left it. By tile: bit 3, every
        // particle binned where cellof says.
        partfound.assign(static_cast<std::size_t>(parts.count) + own.size(), 15);
        const bool haspositions = positionof.size() == particles;
        // (The whole grid's one tile has no use for cellof: it owns every
        // particle, and binnedascellof is left false.)
        const bool hascellof = cellof.size() == particles && !tiles.iswhole();
        auto loadtile = [&](std::int32_t t) {
            const tile& here = own[static_cast<std::size_t>(t)];
            bool where = hascellof;
            for (std::int32_t col = here.c0; col < here.c1; ++col) {
                for (std::int32_t row = here.r0; row < here.r1; ++row) {
                    const std::int32_t c = cellindex(col, row);
                    const grid& g = cells[static_cast<std::size_t>(c)];
                    auto s = static_cast<std::size_t>(first[static_cast<std::size_t>(c)]);
                    for (std::int32_t m = 0; m < g.numpoints; ++m, ++s) {
                        const std::int32_t i = g.points[static_cast<std::size_t>(m)];
                        id[s] = i;
                        slotof[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s);
                        if (where && cellof[static_cast<std::size_t>(i)] != c) where = false;
                        if (haspositions) {
                            const position& at = positionof[static_cast<std::size_t>(i)];
                            x[s] = at.x;
                            y[s] = at.y;
                        }
                    }
                }
            }
            if (!where) partfound[static_cast<std::size_t>(parts.count + t)] &= 7;
        };
        auto checkpart = [&](std::int32_t part) {
            bool inrange = true, zero = true, placed = haspositions;
            for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
                if (!everyone && slotof[static_cast<std::size_t>(i)] < 0) continue;
                const point& p = allpoints[i];
                if (!startszero(p.rho) || !startszero(p.rho_near)) zero = false;
                if (!sum_starts_in_range(p.rho_near)) inrange = false;
                if (placed && !samebits(positionof[static_cast<std::size_t>(i)], p)) placed = false;
            }
            std::uint8_t& found = partfound[static_cast<std::size_t>(part)];
            if (!inrange) found &= 6;
            if (!zero) found &= 5;
            if (!placed) found &= 3;
        };
        // Where every particle is binned the check by index reads nothing
        // the tiles write, and both go in one pass; otherwise it looks up
        // each particle's slot, after them. In the one pass the tiles and
        // the parts are interleaved evenly, tile t at (t + 1/2) / tiles of
        // the way and part p at (p + 1/2) / parts: the pool deals its jobs
        // to the threads in blocks of consecutive ones, so each thread
        // takes about the tiles and the parts it takes in passes of their
        // own, whose particles it has in its cache.
        if (everyone) {
            const std::int32_t jobs = ntiles + parts.count;
            order.resize(static_cast<std::size_t>(jobs));
            for (std::int32_t t = 0, p = 0; t + p < jobs;) {
                // (2t + 1) / 2 tiles against (2p + 1) / 2 parts.
                const bool tilefirst = p == parts.count || (t < ntiles && std::int64_t{2 * t + 1} * parts.count <=
                                                                              std::int64_t{2 * p + 1} * ntiles);
                const std::int32_t k = tilefirst ? t : ntiles + p;
                order[static_cast<std::size_t>(t + p)] = k;
                if (tilefirst)
                    ++t;
                else
                    ++p;
            }
            pool.run(jobs, [&](std::int32_t job) {
                const std::int32_t k = order[static_cast<std::size_t>(job)];
                if (k < ntiles)
                    loadtile(k);
                else
                    checkpart(k - ntiles);
            });
        } else {
            pool.run(ntiles, loadtile);
            pool.run(parts.count, checkpart);
        }
        bool placed = true;
        sumsinrange = true;
        sumszero = true;
        binnedascellof = everyone && hascellof;
        for (const std::uint8_t found : partfound) {
            if ((found & 8) == 0) binnedascellof = false;
            if ((found & 1) == 0) sumsinrange = false;
            if ((found & 2) == 0) sumszero = false;
            if ((found & 4) == 0) placed = false;
        }
        // After integrate every sum is zero, and each tile's making walk
        // starts its own from zero (search/search.cpp). Sums and positions
        // left otherwise (a search without integrate before it, a particle
        // moved by hand since) go into the slots from the particles.
        if (!sumszero || !placed) {
            const bool sums = !sumszero;
            pool.run(parts.count, [&](std::int32_t part) {
                for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
                    const std::int32_t at = slotof[static_cast<std::size_t>(i)];
                    if (at < 0) continue;
                    const point& p = allpoints[i];
                    const auto u = static_cast<std::size_t>(at);
                    x[u] = p.x;
                    y[u] = p.y;
                    if (sums) {
                        rho[u] = p.rho;
                        rho_near[u] = p.rho_near;
                    }
                }
            });
        }
    }

    // Places every particle's records in one run, the runs in index order,
    // so that the relaxation reads the store from front to back. Returns the
    // number of records.
    // Positions are int32: a step with more records than that is out of
    // memory (std::bad_alloc) before a position could wrap.
    std::size_t place(std::int32_t lastpoint) {
        std::size_t at = 0;
        for (std::int32_t i = 0; i <= lastpoint; ++i) {
            const std::int32_t u = slotof[static_cast<std::size_t>(i)];
            if (u < 0) continue;
            next[static_cast<std::size_t>(u)] = static_cast<std::int32_t>(at);
            at += static_cast<std::size_t>(count[static_cast<std::size_t>(u)]);
            if (at > recordstore::maxrecords) throw std::bad_alloc();
        }
        return at;
    }

    // Hands the search's results to particles begin .. end - 1: the density
    // sums, and every particle's records as one run (searchresult.h).
    void store(pointarray& allpoints, std::int32_t begin, std::int32_t end) const {
        for (std::int32_t i = begin; i < end; ++i) {
            const std::int32_t at = slotof[static_cast<std::size_t>(i)];
            if (at >= 0) storeslot(allpoints, at);
        }
    }
    // The same for the particle of slot u.
    void storeslot(pointarray& allpoints, std::int32_t u) const {
        const auto v = static_cast<std::size_t>(u);
        point& p = allpoints[id[v]];
        p.rho = rho[v];
        p.rho_near = rho_near[v];
        p.neighborcnt = count[v];
        p.nbrsplit = count[v];
        p.nbrfirst = next[v] - count[v];
        p.nbrsecond = 0;
    }

private:
    // Whether a density sum starts at +0 (a -0 stays -0 when nothing is
    // added).
    static bool startszero(float v) { return floatbits(v) == 0; }
    // Whether a particle stands where integrate left it (the same bits).
    static bool samebits(const position& at, const point& p) {
        return floatbits(at.x) == floatbits(p.x) && floatbits(at.y) == floatbits(p.y);
    }
};

}  // namespace fluid::detail

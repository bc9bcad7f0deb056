// The neighbour search's working copy of the binned particles, slot by slot.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "arith/numeric.h"
#include "sim/records.h"
#include "sim/scratch.h"
#include "sim/searchresult.h"

namespace fluid::detail {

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
    // By slot: the accepted candidates, bit k for the k-th slot of the
    // block, as the counting walk found them for the making walk: the own
    // and lower cells, the right and lower-right cells, and the anti-diagonal
    // right cell. They live in the context's workspace (scratch.h), from the
    // counting walk to the making walk.
    std::uint64_t* accepted_own_lower = nullptr;
    std::uint64_t* accepted_right_lower_right = nullptr;
    std::uint64_t* accepted_anti_diagonal = nullptr;
    // By slot: bit 0 (own, right, lower and lower-right partners) and bit 1
    // (anti-diagonal partners) are set when a pair of that walk fails
    // squaresexact, so that the walk's distances must be checked.
    std::vector<std::uint8_t> uneven;
    // Whether every density sum starts where the double-precision forms
    // of the search hold (addweight): zero or in [2^-126, 2^100).
    bool sumsinrange = true;
    // On several threads: whether every density sum starts at +0, as
    // integrate leaves them, so that each tile zeroes its own.
    bool sumszero = false;

    // On several threads (searchneighbors.cpp): whether the records of this
    // step are the tiled search's and every particle is binned where the
    // context's cellof says, so that the relaxation can take the same tiles;
    // and each tile's counters of this step.
    bool tiled = false;
    std::vector<std::uint64_t> tiletests, tilehits;
    // By tile and by part of the indices: what loading them found
    // (searchneighbors.cpp). By tile: its holders' records, then where its
    // first run goes.
    std::vector<std::uint8_t> partfound;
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

    // The accepted candidates' masks for `slots` slots, in `workspace`.
    void takemasks(scratch& workspace, std::size_t slots) {
        workspace.begin(3 * scratch::room<std::uint64_t>(slots));
        accepted_own_lower = workspace.take<std::uint64_t>(slots);
        accepted_right_lower_right = workspace.take<std::uint64_t>(slots);
        accepted_anti_diagonal = workspace.take<std::uint64_t>(slots);
    }

    // Copies the binned particles of `cells` into the slots.
    void load(const std::vector<grid>& cells, const pointarray& allpoints, std::int32_t lastpoint,
              scratch& workspace) {
        first.resize(static_cast<std::size_t>(cellcount));
        std::size_t total = 0;
        for (const grid& g : cells) total += static_cast<std::size_t>(g.numpoints);
        for (auto* v : {&id, &next}) v->resize(total);
        takemasks(workspace, total);
        uneven.assign(total, 0);
        count.assign(total, 0);
        // x and y have room for the eight-wide reads past the last slot.
        for (auto* v : {&x, &y}) v->resize(total + 7);
        for (auto* v : {&rho, &rho_near}) v->resize(total);
        slotof.assign(static_cast<std::size_t>(lastpoint + 1), -1);
        sumsinrange = true;
        std::int32_t s = 0;
        for (std::int32_t col = 0; col <= gridw; ++col) {
            for (std::int32_t row = 0; row <= gridh; ++row) {
                const std::int32_t c = cellindex(col, row);
                const grid& g = cells[static_cast<std::size_t>(c)];
                first[static_cast<std::size_t>(c)] = s;
                for (std::int32_t m = 0; m < g.numpoints; ++m, ++s) {
                    const std::int32_t i = g.points[static_cast<std::size_t>(m)];
                    id[static_cast<std::size_t>(s)] = i;
                    slotof[static_cast<std::size_t>(i)] = s;
                }
            }
        }
        for (std::int32_t i = 0; i <= lastpoint; ++i) {
            const std::int32_t at = slotof[static_cast<std::size_t>(i)];
            if (at < 0) continue;  // not binned: takes no part in the search
            const point& p = allpoints[i];
            const auto u = static_cast<std::size_t>(at);
            x[u] = p.x;
            y[u] = p.y;
            rho[u] = p.rho;
            rho_near[u] = p.rho_near;
            if (!sum_starts_in_range(p.rho_near)) sumsinrange = false;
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

    // Hands the search's results to the particles: the density sums, and
    // every particle's records as one run (searchresult.h).
    void store(pointarray& allpoints, std::int32_t lastpoint) const {
        for (std::int32_t i = 0; i <= lastpoint; ++i) {
            const std::int32_t at = slotof[static_cast<std::size_t>(i)];
            if (at < 0) continue;
            point& p = allpoints[i];
            const auto u = static_cast<std::size_t>(at);
            p.rho = rho[u];
            p.rho_near = rho_near[u];
            p.neighborcnt = count[u];
            p.nbrsplit = count[u];
            p.nbrfirst = next[u] - count[u];
            p.nbrsecond = 0;
        }
    }
};


}  // namespace fluid::detail

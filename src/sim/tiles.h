// How a step cuts its work among threads. No result depends on either cut:
// they decide only which thread computes what. So both follow the number of
// threads (stepcontext::tilesfor), and on one thread the cuts vanish: one
// part of all the indices, one tile of the whole grid, which has no rim,
// owns every particle and computes no pair twice.
//
// - Passes over the particles one by one (moving, pressures) take them in
//   parts of consecutive indices. No particle reads another's result there,
//   so the order cannot matter. The results of the tiled passes go back to
//   the particles from the tile that made them, as soon as it is done.
// - The two passes where particles meet, the search with its density sums
//   and the relaxation, take the grid in tiles: rectangles of cells. A tile
//   owns the particles binned into its cells and is the only writer of
//   their sums, records and displacements. It replays the pass of the
//   whole grid over its own cells and a one-cell rim around them, in the
//   same order, applying each side of a pair only to the particles it owns:
//   every contribution a particle receives comes from a cell within that
//   window, so each particle sees exactly the additions it would see in
//   the whole grid's pass, in its order (search/search.cpp and relax.cpp
//   say why for each). A pair across a tile's border is computed by both
//   owners, once for each side.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/params.h"
#include "sim/records.h"

namespace fluid {

// Columns c0 .. c1 - 1 and rows r0 .. r1 - 1 of the grid.
struct tile {
    std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    bool holds(std::int32_t col, std::int32_t row) const { return col >= c0 && col < c1 && row >= r0 && row < r1; }
};

// Parts of consecutive particle indices: on one thread one part of them
// all; on several, 1,024 particles or more each (a part costs a hand-over
// between threads, a few microseconds), and at most 16, so that the
// binning's count of particles per part and cell stays small (16 times
// 4,617 counts). More parts than threads are a multiple of the threads, so
// that each thread has as many: 16 parts on 14 threads left two of them
// two parts, and the pass took twice a part's time (20,000 particles, the
// integration's first pass 0.08 ms on 14 threads against 0.27 on one).
struct indexparts {
    static constexpr std::int32_t fewest = 1024;
    static constexpr std::int32_t most = 16;

    indexparts(std::int32_t particles, int threads) : n(particles), count(countfor(particles, threads)) {}
    std::int32_t begin(std::int32_t part) const {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * part / count);
    }
    std::int32_t end(std::int32_t part) const { return begin(part + 1); }

    std::int32_t n;
    std::int32_t count;

private:
    static std::int32_t countfor(std::int32_t particles, int threads) {
        if (threads <= 1) return 1;
        const std::int32_t c = std::clamp<std::int32_t>((particles + fewest - 1) / fewest, 1, most);
        return c > threads ? c - c % threads : c;
    }
};

// The grid cut into tiles of `width` by `height` cells (the last column and
// row of tiles take what is left), and for every cell the tiles that read
// it: its owner, and those whose rim holds it.
class tiling {
public:
    // Tiles of 9 by 14 cells: 9 by 4 of them, the last row of tiles 15
    // tall. Enough tiles that two to eight threads share them out evenly
    // (each takes its block of them first and then helps with the others'),
    // few enough that the pairs computed twice across their borders stay a
    // small part of the work (the tiled passes of 20,000 particles on one
    // thread take 2% longer than with tiles of 11 by 15). All of about one
    // size: a pass ends with its longest tile, and tiles of 11 by 15 left
    // 15 by 27 cells to the last one, at the bottom where a pool is deepest
    // (20,000 particles on two threads: the caller waited 0.6 ms a step for
    // the others' last tiles, 0.1 to 0.2 ms with these).
    static constexpr std::int32_t defaultwidth = 9;
    static constexpr std::int32_t defaultheight = 14;
    // From balancefrom threads on, when no cut is chosen, the grid is cut
    // for each step's cells: strips of defaultwidth columns, each cut into
    // rows of tiles of about equal work (balance), tilesperthread tiles a
    // thread in all. A fixed cut leaves the work where the fluid is: the
    // pool's way of dealing tiles, played over each tile's pair tests and
    // records (twice), ends a tiled pass of the settled 20,000 at 1.25,
    // 1.36 and 1.51 times an even share on 7, 8 and 14 threads with tiles
    // of 9 by 14, and at 1.09, 1.10 and 1.11 with these (5,000: 1.33,
    // 1.41, 1.60 against 1.08, 1.16, 1.06; 50,000: 1.51, 1.64, 2.18
    // against 1.35, 1.18, 1.83, where the crowded corner cells, 881
    // particles in one, make tiles that no cut splits). On two to six
    // threads the fixed cut did as well or better.
    static constexpr int balancefrom = 7;
    static constexpr int tilesperthread = 4;
    // A cell is in the relaxation rim of at most this many tiles: three
    // to its right (the rim's column reaches a row beyond the tile), one
    // below and one above.
    static constexpr int mostreaders = 5;

    // The cut of several threads, until a cut is chosen.
    tiling() { cutinto(defaultwidth, defaultheight); }
    // Cuts the grid again, into tiles of the given size (at least 1 by 1),
    // on any number of threads: tests choose cuts to show that the results
    // do not depend on them.
    void cut(std::int32_t width, std::int32_t height) {
        cutinto(width, height);
        chosen_ = true;
    }
    // Whether cut chose this cut.
    bool chosen() const { return chosen_; }
    // One tile, the whole grid.
    static const tiling& whole();
    // Cuts the grid again for `count` tiles of about equal work, the work
    // of a cell taken as its particles times those of it and the cells
    // right of, below, below right and above right of it (the candidate
    // pairs its walk offers, each pair of cells counted once): strips
    // of defaultwidth columns, as many tiles to a strip as its share of the
    // work (at least one), each strip's rows cut where its work so far
    // crosses a multiple of its tiles' share. Every strip's tiles share its
    // columns, so a cell is in the rims of at most mostreaders tiles. A
    // grid without work takes the default cut.
    //
    // The tiles are then numbered for the pool's dealing on count /
    // tilesperthread threads (exec/workers.h: thread t starts on the t-th
    // block of the jobs, a block a thread, and then helps with the
    // others'): heaviest first, each to the block with the least work so
    // far that has room left. Every thread then starts on one of the
    // heaviest tiles and ends on light ones, which the others can take over;
    // in the order of the cut, a block could end on a crowded tile that no
    // one else could help with. With a cell weighed by its four forward
    // neighbours (the walk's half of the eight), played over the search's
    // counts (fluid2d-tilework), a tiled pass of the settled 50,000 ends at
    // 1.15, 1.12 and 1.28 times an even share on 7, 8 and 14 threads where
    // it ended at 1.34, 1.18 and 1.85 (20,000: 1.13, 1.13, 1.15 against
    // 1.14, 1.09, 1.22). The numbering is part of the cut: any gives the
    // same bits.
    void balance(const std::vector<grid>& cells, int count);
    // Where balance numbers tiles of the given works for the pool's blocks
    // on `threads` threads: place[t] is tile t's new number.
    static std::vector<std::size_t> dealheaviestfirst(const std::vector<std::int64_t>& work, int threads);
    // Whether the one tile is the whole grid: every particle is its own and
    // it has no rim.
    bool iswhole() const { return tiles_.size() == 1; }

    const std::vector<tile>& tiles() const { return tiles_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // The tile that owns cell c (cellindex).
    std::uint16_t ownerof(std::int32_t c) const { return owner_[static_cast<std::size_t>(c)]; }
    // The tiles whose relaxation rim holds cell c: ends with `none`.
    static constexpr std::uint16_t none = 0xFFFF;
    const std::array<std::uint16_t, mostreaders + 1>& rimreaders(std::int32_t c) const {
        return rim_[static_cast<std::size_t>(c)];
    }

    // Whether cell (col, row) lies in the relaxation rim of tile t: the
    // cells of t's other particles' holders that t does not own. A holder
    // sits in its partner's cell, the one to the left, above, above-left or
    // below-left; so the rim is the column left of t (one row beyond t's
    // top and bottom), the row above t, and the row below t but its last
    // cell.
    static bool inrelaxrim(const tile& t, std::int32_t col, std::int32_t row) {
        if (col == t.c0 - 1) return row >= t.r0 - 1 && row <= t.r1;
        if (row == t.r0 - 1) return col >= t.c0 && col < t.c1;
        if (row == t.r1) return col >= t.c0 && col < t.c1 - 1;
        return false;
    }

private:
    void cutinto(std::int32_t width, std::int32_t height);

    // Each cell's owner and rim readers, from tiles_.
    void mapcells();

    bool chosen_ = false;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<tile> tiles_;
    std::vector<std::uint16_t> owner_;
    std::vector<std::array<std::uint16_t, mostreaders + 1>> rim_;
};

}  // namespace fluid

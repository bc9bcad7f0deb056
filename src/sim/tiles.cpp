/*
 * Cuts the grid into rectangular tiles and works out, for every cell, which tile owns it and which
 * tiles read it as rim. The cut is either uniform, from a given size, or balanced, from the
 * particles now in the cells. Both ways fill the tile list first and map the cells last, because
 * the map stores positions in that list. Balancing renumbers its tiles in between, so that each
 * thread's block gets a fair share of the work.
 */
#include "sim/tiles.h"

namespace fluid {

void tiling::cutinto(std::int32_t width, std::int32_t height) {
    // Clamping keeps the divisions below from meeting zero, and an oversized request becomes a
    // single tile.
    width_ = std::clamp<std::int32_t>(width, 1, gridw + 1);
    height_ = std::clamp<std::int32_t>(height, 1, gridh + 1);
    tiles_.clear();
    // Whole tiles, the remainder added to the last one (never a sliver).
    const std::int32_t across = std::max<std::int32_t>(1, (gridw + 1) / width_);
    const std::int32_t down = std::max<std::int32_t>(1, (gridh + 1) / height_);
    for (std::int32_t i = 0; i < across; ++i) {
        for (std::int32_t j = 0; j < down; ++j) {
            tile t;
            t.c0 = i * width_;
            t.c1 = i + 1 == across ? gridw + 1 : (i + 1) * width_;
            t.r0 = j * height_;
            t.r1 = j + 1 == down ? gridh + 1 : (j + 1) * height_;
            tiles_.push_back(t);
        }
    }
    mapcells();
}

void tiling::balance(const std::vector<grid>& cells, int count) {
    constexpr std::int32_t rows = gridh + 1;
    constexpr std::int32_t across = (gridw + 1) / defaultwidth;
    auto particles = [&](std::int32_t col, std::int32_t row) -> std::int64_t {
        // Neighbours past the right or bottom edge count as empty; the row above is guarded where
        // it is asked for.
        if (col > gridw || row > gridh) return 0;
        return cells[static_cast<std::size_t>(cellindex(col, row))].numpoints;
    };
    // By strip and row: the work of the strip's cells in that row.
    std::array<std::array<std::int64_t, rows>, across> work{};
    std::array<std::int64_t, across> stripwork{};
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < across; ++i) {
        const std::int32_t c0 = i * defaultwidth, c1 = i + 1 == across ? gridw + 1 : (i + 1) * defaultwidth;
        for (std::int32_t row = 0; row < rows; ++row) {
            std::int64_t w = 0;
            for (std::int32_t col = c0; col < c1; ++col) {
                const std::int64_t n = particles(col, row);
                w += n * (n + particles(col + 1, row) + particles(col, row + 1) + particles(col + 1, row + 1) +
                          (row > 0 ? particles(col + 1, row - 1) : 0));
            }
            work[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)] = w;
            stripwork[static_cast<std::size_t>(i)] += w;
        }
        total += stripwork[static_cast<std::size_t>(i)];
    }
    // An empty grid has no shares to divide by, so it must leave before the division by total.
    if (total == 0) {
        cutinto(defaultwidth, defaultheight);
        return;
    }
    width_ = defaultwidth;
    // Balanced tiles differ in height, so no single value applies.
    height_ = 0;
    tiles_.clear();
    std::vector<std::int64_t> tilework;
    auto addtile = [&](const tile& t, std::int32_t strip) {
        std::int64_t w = 0;
        for (std::int32_t row = t.r0; row < t.r1; ++row)
            w += work[static_cast<std::size_t>(strip)][static_cast<std::size_t>(row)];
        tiles_.push_back(t);
        tilework.push_back(w);
    };
    for (std::int32_t i = 0; i < across; ++i) {
        const std::int64_t mine = stripwork[static_cast<std::size_t>(i)];
        // This strip's tiles: its share of `count`, rounded, 1 to rows.
        const std::int64_t share = (2 * static_cast<std::int64_t>(count) * mine + total) / (2 * total);
        // With count 28 and 30 of 100 units of work, the share is (1680 + 100) / 200 = 8. A strip
        // without work still gets one tile, since every cell needs an owner.
        const auto pieces = static_cast<std::int32_t>(std::clamp<std::int64_t>(share, 1, rows));
        tile t;
        t.c0 = i * defaultwidth;
        t.c1 = i + 1 == across ? gridw + 1 : (i + 1) * defaultwidth;
        t.r0 = 0;
        std::int64_t sofar = 0;
        std::int32_t made = 0;
        // Stops short of the last row, so the closing tile below is never empty. Each row allows
        // one cut at most: rows of work 9, 1, 1, 1 in 3 pieces are cut after the first row (27 >=
        // 12) and the second (30 >= 24). A strip whose work sits in its last rows can end with
        // fewer tiles than pieces.
        for (std::int32_t row = 0; row + 1 < rows && made + 1 < pieces; ++row) {
            sofar += work[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)];
            if (sofar * pieces >= mine * (made + 1)) {
                t.r1 = row + 1;
                addtile(t, i);
                t.r0 = row + 1;
                ++made;
            }
        }
        t.r1 = rows;
        addtile(t, i);
    }
    const std::vector<std::size_t> place = dealheaviestfirst(tilework, std::max(1, count / tilesperthread));
    std::vector<tile> dealt(tiles_.size());
    // place is a permutation, so every slot of dealt is filled exactly once.
    for (std::size_t t = 0; t < tiles_.size(); ++t) dealt[place[t]] = tiles_[t];
    tiles_ = std::move(dealt);
    mapcells();
}

std::vector<std::size_t> tiling::dealheaviestfirst(const std::vector<std::int64_t>& work, int threads) {
    const auto n = static_cast<std::int64_t>(work.size());
    std::vector<std::size_t> byweight(work.size());
    for (std::size_t t = 0; t < byweight.size(); ++t) byweight[t] = t;
    // Heaviest first; equal works in the order of the cut, so that the
    // order is the same on every build.
    std::stable_sort(byweight.begin(), byweight.end(), [&](std::size_t a, std::size_t b) { return work[a] > work[b]; });
    std::vector<std::size_t> place(work.size());
    std::vector<std::int64_t> load(static_cast<std::size_t>(threads), 0), filled(static_cast<std::size_t>(threads), 0);
    for (const std::size_t t : byweight) {
        int best = -1;
        for (int b = 0; b < threads; ++b) {
            // Block sizes differ by at most one and add up to n: 10 tiles on 4 threads give 2, 3,
            // 2, 3. A block with room is therefore always found, given at least one thread.
            const std::int64_t size = n * (b + 1) / threads - n * b / threads;
            if (filled[static_cast<std::size_t>(b)] < size &&
                (best < 0 || load[static_cast<std::size_t>(b)] < load[static_cast<std::size_t>(best)]))
                best = b;
        }
        const auto b = static_cast<std::size_t>(best);
        // Works 5, 9, 4, 4 on two threads: tile 1 goes to place 0, tile 0 to place 2, tile 2 to
        // place 3, and tile 3 to place 1, as the second block is full.
        place[t] = static_cast<std::size_t>(n * best / threads + filled[b]++);
        load[b] += work[t];
    }
    return place;
}

void tiling::mapcells() {
    owner_.assign(static_cast<std::size_t>(cellcount), none);
    rim_.assign(static_cast<std::size_t>(cellcount), {});
    std::vector<std::uint8_t> readers(static_cast<std::size_t>(cellcount), 0);
    auto addreader = [&](std::int32_t col, std::int32_t row, std::uint16_t t) {
        // Rims of tiles at the grid's edge reach outside it; those cells do not exist and are
        // dropped.
        if (col < 0 || row < 0 || col > gridw || row > gridh) return;
        const auto c = static_cast<std::size_t>(cellindex(col, row));
        rim_[c][readers[c]++] = t;
    };
    // Tile by tile, so that each cell's readers come in the order of the
    // tiles; each rim's cells as inrelaxrim has them.
    for (std::size_t at = 0; at < tiles_.size(); ++at) {
        const tile& t = tiles_[at];
        const auto id = static_cast<std::uint16_t>(at);
        for (std::int32_t col = t.c0; col < t.c1; ++col)
            for (std::int32_t row = t.r0; row < t.r1; ++row) owner_[static_cast<std::size_t>(cellindex(col, row))] = id;
        for (std::int32_t row = t.r0 - 1; row <= t.r1; ++row) addreader(t.c0 - 1, row, id);
        for (std::int32_t col = t.c0; col < t.c1; ++col) addreader(col, t.r0 - 1, id);
        for (std::int32_t col = t.c0; col + 1 < t.c1; ++col) addreader(col, t.r1, id);
    }
    // Unused entries hold 0, which is a real tile number, so each list needs its end mark. The
    // array's one entry beyond mostreaders leaves room for it.
    for (std::size_t c = 0; c < rim_.size(); ++c) rim_[c][readers[c]] = none;
}

const tiling& tiling::whole() {
    // Built once, on first use, and shared by all callers, hence const.
    static const tiling one = [] {
        tiling t;
        t.cutinto(gridw + 1, gridh + 1);
        return t;
    }();
    return one;
}

}  // namespace fluid

// The particle, neighbour-pair and grid-cell records, and the array that
// holds the particles. The world (world.h) holds them all.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "sim/params.h"

namespace fluid {

// One neighbour pair found in the current step, held by the pair's first
// particle (stored more compactly: storedrecord, searchresult.h).
struct neighbor {
    std::int32_t i = 0;  // ID of the holder
    std::int32_t j = 0;  // ID (= index) of the other particle
    float q = 0;         // 1 - r / h
    float q2 = 0;        // q * q
    float lng = 0;       // distance r; a zero is replaced by 1 when relaxed
    float dx = 0;        // holder x minus other x
    float dy = 0;        // holder y minus other y
};

// One particle. Fields in their documented order; the three never read by the
// model (mass, sigma, beta) are kept so a particle is the record users expect.
struct point {
    std::int32_t ID = 0;
    float x = 0, y = 0;        // position, pixels
    float fx = 0, fy = 0;      // displacement applied at the next step
    float vx = 0, vy = 0;      // pixels per step
    float ox = 0, oy = 0;      // previous position
    float mass = 0;
    float rho = 0, rho_near = 0;
    float press = 0, press_near = 0;
    float sigma = 0, beta = 0;
    std::int32_t neighborcnt = 0;  // records this step

    // Where this step's records sit in the world's record store: at most
    // two runs, the first `nbrsplit` long (searchresult.h).
    std::int32_t nbrfirst = 0;
    std::int32_t nbrsplit = 0;
    std::int32_t nbrsecond = 0;

    // A particle at rest at (x, y), its ID handed out from `nextid`, which
    // goes up by one.
    static point Create(std::int32_t& nextid, float x, float y);
};

// One grid cell: the particles binned into it this step, by index, in
// ascending index order.
struct grid {
    std::int32_t x = 0, y = 0;          // column and row
    std::vector<std::int32_t> points;   // size() is the capacity
    std::int32_t numpoints = 0;

    // The slots a cell starts with.
    static constexpr std::size_t firstroom = 50;

    grid() : points(firstroom) {}
    static grid Create(std::int32_t x, std::int32_t y);
    // Appends one particle; grows the slots by 10 when fewer than three are
    // left, so the next call always has room.
    void addpoint(const point& p) {
        points[static_cast<std::size_t>(numpoints)] = p.ID;
        ++numpoints;
        if (numpoints >= static_cast<std::int32_t>(points.size()) - 2) points.resize(points.size() + 10);
    }
};

// The particle array. Particles live in fixed blocks, so appending never
// moves or copies the particles already there, and a reference to a particle
// stays valid for the whole run.
class pointarray {
public:
    static constexpr int blockbits = 12;  // 4096 particles, 320 KiB per block
    static constexpr std::int32_t blocksize = 1 << blockbits;

    point& operator[](std::int32_t i) { return blocks_[static_cast<std::size_t>(i >> blockbits)][i & (blocksize - 1)]; }
    const point& operator[](std::int32_t i) const { return blocks_[static_cast<std::size_t>(i >> blockbits)][i & (blocksize - 1)]; }
    std::int32_t size() const { return size_; }
    // No particles; the blocks stay for the particles appended next.
    void clear() { size_ = 0; }

    // Appends `p` at index size().
    void append(const point& p);

private:
    std::vector<std::unique_ptr<point[]>> blocks_;
    std::int32_t size_ = 0;
};

inline std::int32_t cellindex(std::int32_t col, std::int32_t row) { return col + row * (gridw + 1); }

inline std::int32_t clampint(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace fluid

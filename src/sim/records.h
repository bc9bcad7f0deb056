// The particle, neighbour-pair and grid-cell records and the global arrays
// that hold them.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "sim/pairarith.h"
#include "sim/params.h"

namespace fluid {

// One neighbour pair found in the current step, held by the pair's first
// particle (stored more compactly, see storedrecord).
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

    // Where this step's records sit in the shared record store. The search
    // writes each particle's records as one unbroken run; pairtest called by
    // hand may leave a second, so two starts and the length of the first
    // suffice.
    std::int32_t nbrfirst = 0;
    std::int32_t nbrsplit = 0;   // length of the first run
    std::int32_t nbrsecond = 0;

    static point Create(float x, float y);
};

// One grid cell: the particles binned into it this step, by index, in
// ascending index order.
struct grid {
    std::int32_t x = 0, y = 0;          // column and row
    std::vector<std::int32_t> points;   // size() is the capacity
    std::int32_t numpoints = 0;

    grid() : points(50) {}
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

    // Appends `p` at index size().
    void append(const point& p);
    void clear();

    // Block b holds particles b * blocksize ... ; hot loops walk block by block.
    point* block(std::int32_t b) { return blocks_[static_cast<std::size_t>(b)].get(); }

private:
    std::vector<std::unique_ptr<point[]>> blocks_;
    std::int32_t size_ = 0;
};

// A neighbour record as the store holds it, 16 bytes instead of 28: the
// holder is known from where the record sits, q is formed again from the
// distance (qofdistance) and q2 as q * q (a product of two floats is exact at
// extended precision, so rounding it once to float is all the model's
// arithmetic does; tests/fastarith_test.cpp checks single-precision
// products).
//
// A distance is never negative, so the sign of lng carries two marks: the
// distance r is held as -r when q of it needs the extended form (r above
// about 24.97, or near a rounding midpoint: of(r) decides), which the
// relaxation then need not test for again; and a zero length, which becomes
// 1 when the pair is relaxed, is written as minus infinity so that q stays
// the 1 it was.
struct storedrecord {
    std::int32_t j;
    float lng;
    float dx;
    float dy;

    static constexpr float relaxedzero = -__builtin_inff();
    // The record of a pair at distance r, for a q formed by way of double
    // precision (qdoubleholds) or not.
    static storedrecord of(std::int32_t j, float r, bool qbydouble, float dx, float dy) {
        return storedrecord{j, qbydouble ? r : -r, dx, dy};
    }
    static storedrecord of(std::int32_t j, float r, float dx, float dy) {
        return of(j, r, qdoubleholds(qbydouble(r)), dx, dy);
    }
    float length() const {
        if (lng == relaxedzero) return 1.0f;
        return lng < 0 ? -lng : lng;
    }
    float q() const {
        if (lng == relaxedzero) return 1.0f;
        return lng < 0 ? qofdistanceextended(-lng) : static_cast<float>(qbydouble(lng));
    }
    float q2() const {
        const float v = q();
        return v * v;
    }
};

// This step's neighbour records of all particles. The search sizes the store
// for the step before it writes a record, so growing never needs to keep the
// old records: the old block is freed before the new one is taken, and the
// memory held is about that of the busiest step so far (16 bytes a record; a
// compressed box of 50,000 particles makes about 1.4 million a step). Only
// records appended one by one (pairtest called by hand) are copied on growth.
// Records are found by int32 positions, so the store never holds more than
// INT32_MAX of them: asking for more throws std::bad_alloc, as running out
// of memory does.
class recordstore {
public:
    storedrecord& operator[](std::size_t i) { return data_[i]; }
    const storedrecord& operator[](std::size_t i) const { return data_[i]; }
    storedrecord* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    static constexpr std::size_t maxrecords = INT32_MAX;

    void push_back(const storedrecord& n) {
        if (size_ == capacity_) grow();  // throws at maxrecords
        data_[size_] = n;
        ++size_;
    }
    // Forgets the records and keeps the memory for the next step.
    void clear() { size_ = 0; }
    // Forgets the records and makes room for n, to be written by index.
    void discardandresize(std::size_t n);
    // Forgets the records and frees the memory.
    void release();

private:
    void grow();
    std::unique_ptr<storedrecord[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

inline std::int32_t cellindex(std::int32_t col, std::int32_t row) { return col + row * (gridw + 1); }

inline std::int32_t clampint(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Global state of the simulation.
extern pointarray allpoints;         // particle ID n at index n
extern std::int32_t lastpoint;       // index of the last live particle
extern std::int32_t nextid;          // ID of the next particle created
extern std::vector<grid> cells;      // cellcount cells, cellindex order
extern recordstore neighbors;        // this step's records, all particles
// Pair counters of this step's search. 64 bits: a scene of a few hundred
// thousand particles in a dense block is offered billions of candidates.
extern std::uint64_t pairtests;
extern std::uint64_t pairhits;

// Where record `slot` (0 .. neighborcnt - 1) of particle p sits in the store.
inline std::size_t recordat(const point& p, std::int32_t slot) {
    return static_cast<std::size_t>(slot < p.nbrsplit ? p.nbrfirst + slot : p.nbrsecond + (slot - p.nbrsplit));
}

// Record `slot` (0 .. neighborcnt - 1) of particle p in this step. The holder
// field i is filled in from p.
inline neighbor recordof(const point& p, std::int32_t slot) {
    const storedrecord& s = neighbors[recordat(p, slot)];
    neighbor n;
    n.i = p.ID;
    n.j = s.j;
    n.q = s.q();
    n.q2 = s.q2();
    n.lng = s.length();
    n.dx = s.dx;
    n.dy = s.dy;
    return n;
}

// The state before start-up: no particles, every cell built and empty.
void resetworld();

// Appends point::Create(x, y) at index lastpoint + 1 and raises lastpoint.
point& addparticle(float x, float y);

}  // namespace fluid

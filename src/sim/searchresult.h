// What the neighbour search hands to the report and the relaxation, and who
// fills and clears each part of a step's working state. In step order:
//
// - The cells (world::cells): integrate files every particle into the cell
//   under it, in index order; searchneighbors reads them; relax empties
//   them (numpoints = 0) as its last act, so a step ends with every cell
//   empty.
// - The displacements (point::fx, fy): integrate applies last step's, then
//   starts this step's with gravity, the walls and the mouse; relax adds
//   every recorded pair's pushes for the next integrate to apply.
// - The density sums (point::rho, rho_near): integrate sets them to 0;
//   searchneighbors adds both particles' weights for every accepted pair;
//   relax turns them into pressures, and the drawing colours by rho.
// - The records (world::neighbors and point::neighborcnt, nbrfirst,
//   nbrsplit, nbrsecond): integrate sets every neighborcnt to 0;
//   searchneighbors throws away the last step's store and writes each
//   accepted pair's record once, with its first particle (the holder). The
//   search writes every particle's records as one unbroken run, the runs in
//   index order (cut into several tiles, tile by tile, in the order of a
//   tile's slots): nbrfirst is where the run starts, nbrsplit = neighborcnt,
//   nbrsecond = 0. Records made one by one (the tests' plain pair test)
//   are appended to the holder's list and may leave it in two runs: slots
//   0 .. nbrsplit - 1 from nbrfirst, the rest from nbrsecond (recordat).
//   The report counts the records; the relaxation reads them, changing only
//   a zero length (to relaxedzero). They stay until the next search.
// - The pair counters (world::pairtests, pairhits): searchneighbors adds
//   this step's candidates and accepted pairs; report reads them; relax
//   sets both to 0 first thing, whether a report was printed or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/pairarith.h"
#include "sim/records.h"

namespace fluid {

// A neighbour record as the store holds it, 8 bytes instead of 28: the
// holder is known from where the record sits, q is formed again from the
// distance (qofdistance) and q2 as q * q (a product of two floats is exact at
// extended precision, so rounding it once to float is all the model's
// arithmetic does; tests/sim/fastarith_test.cpp checks single-precision
// products), and dx, dy from the two positions (pairdelta) as the search saw
// them, which the relaxation keeps for the purpose.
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

    static constexpr float relaxedzero = -__builtin_inff();
    // The record of a pair at distance r, for a q formed by way of double
    // precision (qdoubleholds) or not.
    static storedrecord of(std::int32_t j, float r, bool qbydouble) { return storedrecord{j, qbydouble ? r : -r}; }
    static storedrecord of(std::int32_t j, float r) { return of(j, r, qdoubleholds(qbydouble(r))); }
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
// memory held is about that of the busiest step so far (8 bytes a record; a
// compressed box of 50,000 particles makes about 1.4 million a step). Only
// records appended one by one (the tests' plain pair test) are copied on
// growth.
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
    // Forgets the records and makes room for n, to be written by index.
    void discard_and_resize(std::size_t n);

private:
    void grow();
    std::unique_ptr<storedrecord[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Where record `slot` (0 .. neighborcnt - 1) of particle p sits in the store.
inline std::size_t recordat(const point& p, std::int32_t slot) {
    return static_cast<std::size_t>(slot < p.nbrsplit ? p.nbrfirst + slot : p.nbrsecond + (slot - p.nbrsplit));
}

// Record `slot` (0 .. neighborcnt - 1) of particle p, whose records are in
// `store`. The holder field i is filled in from p, dx and dy from the
// positions as they are now: the search's, but where the relaxation has
// since stepped a holder away from a coincident partner.
inline neighbor recordof(const recordstore& store, const pointarray& points, const point& p, std::int32_t slot) {
    const storedrecord& s = store[recordat(p, slot)];
    const point& other = points[s.j];
    neighbor n;
    n.i = p.ID;
    n.j = s.j;
    n.q = s.q();
    n.q2 = s.q2();
    n.lng = s.length();
    n.dx = pairdelta(p.x, other.x);
    n.dy = pairdelta(p.y, other.y);
    return n;
}

}  // namespace fluid

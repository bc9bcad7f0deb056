// The second phase of the step: every pair of particles closer than h, found
// cell by cell, adds to both particles' density sums and leaves a record.
// Intermediates and their roundings: the convention in arith/extended.h.
#include <cmath>

#include "arith/numeric.h"
#include "sim/pairarith.h"
#include "sim/search/pairsearch.h"
#include "sim/search/searchslots.h"
#include "sim/step.h"

namespace fluid {

namespace {

// Appends a record to a's list, for pairtest called on its own (the search
// lays out every particle's records itself). A particle's records stay in at
// most two unbroken runs: when a record cannot extend either, the second run
// moves to the end of the store first, so the list stays in call order.
void appendrecord(recordstore& neighbors, point& a, const storedrecord& n) {
    const auto pos = static_cast<std::int32_t>(neighbors.size());
    if (a.neighborcnt == 0) {
        a.nbrfirst = pos;
        a.nbrsplit = 1;
    } else if (a.neighborcnt == a.nbrsplit) {
        if (a.nbrfirst + a.nbrsplit == pos)
            ++a.nbrsplit;
        else
            a.nbrsecond = pos;
    } else {
        const std::int32_t secondlen = a.neighborcnt - a.nbrsplit;
        if (a.nbrsecond + secondlen != pos) {
            const auto from = static_cast<std::size_t>(a.nbrsecond);
            for (std::int32_t m = 0; m < secondlen; ++m) {
                const storedrecord moved = neighbors[from + static_cast<std::size_t>(m)];
                neighbors.push_back(moved);
            }
            a.nbrsecond = pos;
        }
    }
    neighbors.push_back(n);
    ++a.neighborcnt;
}

}  // namespace

void pairtest(world& w, point& a, point& b) {
    ++w.pairtests;
    const float dx = static_cast<float>(static_cast<real>(a.x) - b.x);
    if (std::fabs(static_cast<double>(dx)) > h) return;
    const float dy = static_cast<float>(static_cast<real>(a.y) - b.y);
    if (std::fabs(static_cast<double>(dy)) > h) return;
    const real dd = static_cast<real>(dx) * dx + static_cast<real>(dy) * dy;
    // Written as "not closer" rather than "at least h2 apart" so that a pair
    // whose distance is not a number (a particle flung to infinity) is
    // dropped; every finite distance is decided the same either way.
    if (!(dd < h2)) return;
    ++w.pairhits;

    const float r = static_cast<float>(std::sqrt(static_cast<double>(dd)));
    const qformed qf = qofdistanceformed(r);
    const float q = qf.q;
    const float q2 = static_cast<float>(static_cast<real>(q) * q);
    const real q3 = static_cast<real>(q2) * q;
    b.rho = static_cast<float>(b.rho + static_cast<real>(q2));
    b.rho_near = static_cast<float>(b.rho_near + q3);
    a.rho = static_cast<float>(a.rho + static_cast<real>(q2));
    a.rho_near = static_cast<float>(a.rho_near + q3);

    appendrecord(w.neighbors, a, storedrecord::of(b.ID, r, qf.bydouble, dx, dy));
}

namespace {

using detail::pairsearch;

// Each pair of touching cells is served from one anchor: the anchor pairs its
// particles with its own later particles and with its right, lower and
// lower-right cells; the anti-diagonal pair (lower with right) comes after.
// Columns are the outer loop, so successive anchors are vertical neighbours.
template <bool wide>
void search(world& w) {
    w.slots.load(w.cells, w.allpoints, w.lastpoint);
    pairsearch<wide> counting(w.slots, w.cells, w.neighbors);
    counting.template walk<false>();
    w.neighbors.discardandresize(w.slots.place(w.lastpoint));
    pairsearch<wide> making(w.slots, w.cells, w.neighbors);
    making.template walk<true>();
    w.slots.store(w.allpoints, w.lastpoint);
    w.pairtests += making.tests();
    w.pairhits += making.hits();
}

#if FLUID_SSE2
// The search compiled twice, everything it calls inlined: for any x86-64,
// and for processors with AVX2, whose three-operand forms of the same SSE
// instructions save register copies (9% of the search at 20,000 particles),
// and with the bit instructions (popcnt, tzcnt, blsr) that came with it (1%
// at 20,000, 3.5% at 50,000). The arithmetic is the same instructions on the
// same operands, so the bits are too (tests/search_test.cpp runs a scene
// both ways).
__attribute__((flatten)) void searchbaseline(world& w) { search<false>(w); }
__attribute__((target("avx2,popcnt,bmi,bmi2"), flatten)) void searchavx2(world& w) { search<true>(w); }

// AVX2 and the bit instructions that came with it (every such processor has
// them; the test is for completeness).
bool hasavx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}
#else
// Elsewhere one build, in plain C++.
__attribute__((flatten)) void searchbaseline(world& w) { search<false>(w); }
void searchavx2(world& w) { search<false>(w); }
bool hasavx2() { return false; }
#endif

}  // namespace

bool searchavx2supported() { return hasavx2(); }

void searchneighbors(world& w) {
    if (w.searchwithavx2)
        searchavx2(w);
    else
        searchbaseline(w);
}

}  // namespace fluid

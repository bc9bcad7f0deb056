// Intermediates and their roundings: the convention in arith/extended.h.
#include "pairtest.h"

#include <cmath>
#include <cstdint>
#include <cstddef>

#include "arith/extended.h"
#include "sim/pairarith.h"
#include "sim/params.h"
#include "sim/searchresult.h"

namespace fluid::testing {

namespace {

// Appends a record to a's list (the search lays out every particle's records
// itself). A particle's records stay in at most two unbroken runs: when a
// record cannot extend either, the second run moves to the end of the store
// first, so the list stays in call order.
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

    appendrecord(w.neighbors, a, storedrecord::of(b.ID, r, qf.bydouble));
}

}  // namespace fluid::testing

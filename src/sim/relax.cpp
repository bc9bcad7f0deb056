// The last phase of the step: pressures from the density sums, and every
// recorded pair pushed apart or drawn together by them.
// Arithmetic convention: every intermediate is a `real` (x87 extended
// precision) and is rounded to float only where the model stores it in a
// float, and to double only where it is handed to sqrt, fabs or truncint.
#include <algorithm>
#include <vector>

#include "sim/pairarith.h"
#include "sim/step.h"

namespace fluid {

namespace {

// What the relaxation reads and writes of every particle, by index, packed
// so that the other particle of a record costs one cache line at most.
struct relaxstate {
    float press, press_near, fx, fy;
};
std::vector<relaxstate> relaxed;

}  // namespace

void relax() {
    // q and q2 of up to qbatch records at a time (two more for formq's
    // last pair).
    alignas(16) float qs[qbatch + 2], q2s[qbatch + 2];
    pairtests = 0;
    pairhits = 0;

    relaxed.resize(static_cast<std::size_t>(lastpoint + 1));
    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        p.press = static_cast<float>(static_cast<real>(k) * (static_cast<real>(p.rho) - rest_density));
        p.press_near = static_cast<float>(static_cast<real>(k_near) * p.rho_near);
        relaxed[static_cast<std::size_t>(i)] = relaxstate{p.press, p.press_near, p.fx, p.fy};
    }

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& a = allpoints[i];
        relaxstate& ra = relaxed[static_cast<std::size_t>(i)];
        const real pa = ra.press, pna = ra.press_near;
        real sx = 0, sy = 0;
        // The list in its (at most two) runs of the store, in slot order.
        const std::int32_t len1 = std::min(a.nbrsplit, a.neighborcnt);
        const std::int32_t runs[2][2] = {{a.nbrfirst, len1}, {a.nbrsecond, a.neighborcnt - len1}};
        for (const auto& run : runs) {
            for (std::int32_t done = 0; done < run[1]; done += qbatch) {
                storedrecord* n = neighbors.data() + run[0] + done;
                const std::int32_t count = std::min(run[1] - done, qbatch);
                formq(n, count, qs, q2s);
                for (std::int32_t m = 0; m < count; ++m, ++n) {
                    relaxstate& b = relaxed[static_cast<std::size_t>(n->j)];
                    const float q = qs[m], q2 = q2s[m];
                    real D = q * (pa + b.press) + q2 * (pna + b.press_near);
                    // Coincident particles have no direction between them:
                    // the pair gets length 1 (its dx, dy are 0, so it moves
                    // nothing) and the holder steps one pixel right, which
                    // separates the two. The store marks the 1 as once zero,
                    // keeping q = 1 (and a second relaxation sees length 1).
                    // A negative length is the distance of a record whose q
                    // took the extended form.
                    //
                    // The sign is tested on the bits and the division
                    // reads the length from the record through a volatile
                    // access: otherwise GCC loads it once into an SSE
                    // register for the test and hands it to the x87 unit
                    // through a stack slot, which cost 6% of the relaxation.
                    std::int32_t lbits;
                    __builtin_memcpy(&lbits, &n->lng, sizeof lbits);
                    if (__builtin_expect(lbits > 0, 1)) {
                        D = D / *static_cast<const volatile float*>(&n->lng);
                    } else {
                        if (n->lng == 0) {
                            n->lng = storedrecord::relaxedzero;
                            a.x = static_cast<float>(static_cast<real>(a.x) + 1);
                        }
                        D = D / n->length();
                    }
                    const real ux = -static_cast<real>(n->dx) * D;
                    const real uy = -static_cast<real>(n->dy) * D;
                    b.fx = static_cast<float>(b.fx + ux);
                    b.fy = static_cast<float>(b.fy + uy);
                    sx += ux;
                    sy += uy;
                }
            }
        }
        ra.fx = static_cast<float>(ra.fx - sx);
        ra.fy = static_cast<float>(ra.fy - sy);
    }

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        const relaxstate& r = relaxed[static_cast<std::size_t>(i)];
        p.fx = r.fx;
        p.fy = r.fy;
    }

    for (grid& c : cells) c.numpoints = 0;
}

}  // namespace fluid

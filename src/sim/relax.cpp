// The last phase of the step: pressures from the density sums, and every
// recorded pair pushed apart or drawn together by them.
// Intermediates and their roundings: the convention in arith/extended.h.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "sim/pairarith.h"
#include "sim/step.h"

namespace fluid {

namespace {

// Relaxes particle a's pairs (a's state in ra) at extended precision.
[[maybe_unused]] void relaxnative(storedrecord* records, relaxstate* relaxed, point& a, relaxstate& ra, float* qs,
                                  float* q2s) {
    const real pa = ra.press, pna = ra.press_near;
    real sx = 0, sy = 0;
    // The list in its (at most two) runs of the store, in slot order.
    const std::int32_t len1 = std::min(a.nbrsplit, a.neighborcnt);
    const std::int32_t runs[2][2] = {{a.nbrfirst, len1}, {a.nbrsecond, a.neighborcnt - len1}};
    for (const auto& run : runs) {
        for (std::int32_t done = 0; done < run[1]; done += qbatch) {
            storedrecord* n = records + run[0] + done;
            const std::int32_t count = std::min(run[1] - done, qbatch);
            formq(n, count, qs, q2s);
            for (std::int32_t m = 0; m < count; ++m, ++n) {
                relaxstate& b = relaxed[n->j];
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

// Relaxes one pair at extended precision: pushes b by u = -(dx, dy) D and
// returns u, where D = (q (pa + pb) + q2 (pna + pnb)) / length. A zero
// length becomes 1 and moves the holder a one pixel right (see
// relaxnative).
struct push {
    real ux, uy;
};
[[maybe_unused]] push relaxpair(point& a, storedrecord* n, float q, float q2, real pa, real pna, relaxstate& b) {
    real D = q * (pa + b.press) + q2 * (pna + b.press_near);
    if (n->lng == 0) {
        n->lng = storedrecord::relaxedzero;
        a.x = static_cast<float>(static_cast<real>(a.x) + 1);
    }
    D = D / n->length();
    return {-static_cast<real>(n->dx) * D, -static_cast<real>(n->dy) * D};
}

// relaxnative's results by way of double precision, for an extended
// precision that is not the processor's own: the same bits, with the
// extended arithmetic left to the pairs and particles where the error
// bounds below cannot vouch for the double-precision result.
//
// Per pair, in double precision (u = 2^-53): s1 = pa + pb, A = q s1,
// s2 = pna + pnb, B = q2 s2, D = (A + B) (1 / L), ux = -dx D. Each operation
// adds a relative error of at most u to its result, so with W = (|A| + |B|)
// / L, |D - D*| <= 5.01 u W and |ux - ux*| <= 6.02 u |dx| W against the
// exact values D*, ux* of the same formulas; the extended forms' own errors
// are 2^-11 of those. So |ux - ux_e| <= 2^-50 |dx| W: `bound` below. b's
// push rounds t = bfx + ux (error u |t| more) to float; when no float
// rounding midpoint lies within the bound of t (floatholds), the extended
// sum rounds to the same float. The holder's sum sx is kept in double with
// its bound (each addition adds 2u |sx| at most, both forms' roundings)
// and checked the same way when it is taken from a's displacement; where it
// cannot be vouched for, the holder's pushes are summed again at extended
// precision. Records with a zero or marked (negative) length take the
// extended form from the start, their push rounded to double for the sum. Every value stays within double's normal
// range here (floats in, at most five operations), so the relative bounds
// hold; infinities and NaNs fail the checks (floatholds, pairarith.h) and
// take the extended form.
[[maybe_unused]] void relaxchecked(storedrecord* records, relaxstate* relaxed, point& a, relaxstate& ra, float* qs,
                                   float* q2s) {
    const double pa = ra.press, pna = ra.press_near;
    double sx = 0, sy = 0, sxbound = 0, sybound = 0;
    const std::int32_t len1 = std::min(a.nbrsplit, a.neighborcnt);
    const std::int32_t runs[2][2] = {{a.nbrfirst, len1}, {a.nbrsecond, a.neighborcnt - len1}};
    for (const auto& run : runs) {
        for (std::int32_t done = 0; done < run[1]; done += qbatch) {
            storedrecord* n = records + run[0] + done;
            const std::int32_t count = std::min(run[1] - done, qbatch);
            formq(n, count, qs, q2s);
            for (std::int32_t m = 0; m < count; ++m, ++n) {
                relaxstate& b = relaxed[n->j];
                const float q = qs[m], q2 = q2s[m];
                std::int32_t lbits;
                __builtin_memcpy(&lbits, &n->lng, sizeof lbits);
                double ux, uy, xbound, ybound;
                if (__builtin_expect(lbits > 0, 1)) {
                    const double A = q * (pa + b.press), B = q2 * (pna + b.press_near);
                    const double inverse = 1.0 / static_cast<double>(n->lng);
                    const double D = (A + B) * inverse;
                    const double W = (std::fabs(A) + std::fabs(B)) * inverse * 0x1p-50;
                    ux = -static_cast<double>(n->dx) * D;
                    uy = -static_cast<double>(n->dy) * D;
                    xbound = std::fabs(static_cast<double>(n->dx)) * W;
                    ybound = std::fabs(static_cast<double>(n->dy)) * W;
                    const double tx = b.fx + ux, ty = b.fy + uy;
                    if (__builtin_expect(floatholds(tx, xbound) && floatholds(ty, ybound), 1)) {
                        b.fx = static_cast<float>(tx);
                        b.fy = static_cast<float>(ty);
                    } else {
                        const push u = relaxpair(a, n, q, q2, pa, pna, b);
                        b.fx = static_cast<float>(b.fx + u.ux);
                        b.fy = static_cast<float>(b.fy + u.uy);
                    }
                } else {
                    // A marked or zero length: the push at extended
                    // precision, and its rounding to double (u |ux| at most)
                    // as the bound.
                    const push u = relaxpair(a, n, q, q2, pa, pna, b);
                    b.fx = static_cast<float>(b.fx + u.ux);
                    b.fy = static_cast<float>(b.fy + u.uy);
                    ux = static_cast<double>(u.ux);
                    uy = static_cast<double>(u.uy);
                    xbound = std::fabs(ux) * 0x1p-52;
                    ybound = std::fabs(uy) * 0x1p-52;
                }
                sx += ux;
                sy += uy;
                sxbound += xbound + std::fabs(sx) * 0x1p-52;
                sybound += ybound + std::fabs(sy) * 0x1p-52;
            }
        }
    }
    const double tx = ra.fx - sx, ty = ra.fy - sy;
    if (__builtin_expect(floatholds(tx, sxbound) && floatholds(ty, sybound), 1)) {
        ra.fx = static_cast<float>(tx);
        ra.fy = static_cast<float>(ty);
        return;
    }
    // The holder's sums again, at extended precision. Its records' lengths
    // are as the pass above left them (a zero is now the marked 1), so this
    // changes nothing but the sums.
    real ex = 0, ey = 0;
    for (const auto& run : runs) {
        storedrecord* n = records + run[0];
        for (std::int32_t m = 0; m < run[1]; ++m, ++n) {
            const float q = n->q();
            const push u = relaxpair(a, n, q, q * q, pa, pna, relaxed[n->j]);
            ex += u.ux;
            ey += u.uy;
        }
    }
    ra.fx = static_cast<float>(ra.fx - ex);
    ra.fy = static_cast<float>(ra.fy - ey);
}

}  // namespace

void relax(world& w) {
    // q and q2 of up to qbatch records at a time (two more for formq's
    // last pair).
    alignas(16) float qs[qbatch + 2], q2s[qbatch + 2];
    w.pairtests = 0;
    w.pairhits = 0;

    const std::int32_t last = w.lastpoint;
    pointarray& allpoints = w.allpoints;
    w.relaxed.resize(static_cast<std::size_t>(last + 1));
    relaxstate* const relaxed = w.relaxed.data();
    for (std::int32_t i = 0; i <= last; ++i) {
        point& p = allpoints[i];
        if constexpr (realisnative) {
            p.press = static_cast<float>(static_cast<real>(k) * (static_cast<real>(p.rho) - rest_density));
            p.press_near = static_cast<float>(static_cast<real>(k_near) * p.rho_near);
        } else {
            // rho - 10, when exact in double, is exact at extended precision
            // too; k times it is then one rounding, checked by floatholds. A
            // product of two floats rounds to float alike either way
            // (tests/fastarith_test.cpp).
            double s, t;
            if (sumexact(p.rho, -static_cast<double>(rest_density), s) && floatholds(t = k * s, 0))
                p.press = static_cast<float>(t);
            else
                p.press = static_cast<float>(static_cast<real>(k) * (static_cast<real>(p.rho) - rest_density));
            p.press_near = k_near * p.rho_near;
        }
        relaxed[i] = relaxstate{p.press, p.press_near, p.fx, p.fy};
    }

    storedrecord* const records = w.neighbors.data();
    for (std::int32_t i = 0; i <= last; ++i) {
        point& a = allpoints[i];
        relaxstate& ra = relaxed[i];
        if constexpr (realisnative) {
            relaxnative(records, relaxed, a, ra, qs, q2s);
        } else {
            relaxchecked(records, relaxed, a, ra, qs, q2s);
        }
    }

    for (std::int32_t i = 0; i <= last; ++i) {
        point& p = allpoints[i];
        const relaxstate& r = relaxed[i];
        p.fx = r.fx;
        p.fy = r.fy;
    }

    for (grid& c : w.cells) c.numpoints = 0;
}

}  // namespace fluid

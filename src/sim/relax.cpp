// The last phase of the step: pressures from the density sums, and every
// recorded pair pushed apart or drawn together by them.
// Intermediates and their roundings: the convention in arith/extended.h.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <vector>

#include "arith/numeric.h"
#include "sim/pairarith.h"
#include "sim/step.h"

namespace fluid {

namespace {

// What the relaxation reads and writes of every particle, packed so that
// the other particle of a record costs one cache line at most. The
// relaxation keeps them in the context's workspace. x and y are the position
// the search saw, from which a record's dx and dy are formed again
// (pairdelta): a holder stepped away from a coincident partner moves in
// the point, not here.
struct relaxstate {
    float press, press_near, fx, fy, x, y;
};

// With viscosity, the state with the velocity integrate gave the particle
// (read only): 32 bytes, so that the other particle of a record still costs
// one cache line.
struct viscousstate : relaxstate {
    float vx, vy;
};

// A record's offsets: the holder's position minus the other's.
inline float offsetx(const relaxstate& a, const relaxstate& b) { return pairdelta(a.x, b.x); }
inline float offsety(const relaxstate& a, const relaxstate& b) { return pairdelta(a.y, b.y); }

// Whose displacements a holder's pass may change, what it does with a
// record of length zero, and where a particle's relaxstate is. In the one
// tile of the whole grid (`whole`): every particle's, and the record is
// marked at once; the states are by index. A particle of one of several
// tiles: only those of the tile's particles (`border`), or every partner
// where all of them are the tile's (`inner`); the record is marked when
// every tile is done reading the records; the states are by the search's
// slot, so that each tile's lie together and threads do not write into
// each other's cache lines.
struct whole {
    static constexpr bool marksnow = true;
    bool owns(std::int32_t) const { return true; }
    std::size_t at(std::int32_t j) const { return static_cast<std::size_t>(j); }
};
struct inner {
    static constexpr bool marksnow = false;
    const std::int32_t* slotof;
    bool owns(std::int32_t) const { return true; }
    std::size_t at(std::int32_t j) const { return static_cast<std::size_t>(slotof[j]); }
};
struct border {
    static constexpr bool marksnow = false;
    const std::int32_t* slotof;
    const std::uint16_t* cellof;
    const tiling* tiles;
    std::uint16_t t;
    bool owns(std::int32_t j) const { return tiles->ownerof(cellof[j]) == t; }
    std::size_t at(std::int32_t j) const { return static_cast<std::size_t>(slotof[j]); }
};

// Where a holder's records are in the store: at most two runs, {first,
// length} each, in slot order.
struct recordruns {
    std::int32_t at[2][2];
};
inline recordruns runsof(const point& a) {
    const std::int32_t len1 = std::min(a.nbrsplit, a.neighborcnt);
    return {{{a.nbrfirst, len1}, {a.nbrsecond, a.neighborcnt - len1}}};
}

// The length a pair is relaxed over: its distance, or 1 for coincident
// particles (a zero length, or the mark that says it was one).
inline float relaxedlength(const storedrecord& n) { return n.lng == 0 ? 1.0f : n.length(); }

// Coincident particles have no direction between them: the pair gets length
// 1 (its dx, dy are 0, so it moves nothing) and the holder steps one pixel
// right, which separates the two. The store marks the 1 as once zero,
// keeping q = 1 (and a second relaxation sees length 1).
template <class sides>
inline void coincident(storedrecord* n, point& a, bool& zero) {
    if (n->lng != 0) return;
    if constexpr (sides::marksnow)
        n->lng = storedrecord::relaxedzero;
    else
        zero = true;
    a.x = static_cast<float>(static_cast<real>(a.x) + 1);
}

// The push on b from a pair at extended precision: u = -(dx, dy) D, where
// D = (q (pa + pb) + q2 (pna + pnb)) / length.
struct push {
    real ux, uy;
};
inline push relaxpair(const storedrecord* n, float q, float q2, real pa, real pna, const relaxstate& a,
                      const relaxstate& b) {
    real D = q * (pa + b.press) + q2 * (pna + b.press_near);
    D = D / relaxedlength(*n);
    return {-static_cast<real>(offsetx(a, b)) * D, -static_cast<real>(offsety(a, b)) * D};
}

// A push added to b's displacement, each sum rounded to float.
inline void addpush(relaxstate& b, const push& u) {
    b.fx = static_cast<float>(b.fx + u.ux);
    b.fy = static_cast<float>(b.fy + u.uy);
}

// Whether a record's length is a plain distance, greater than zero: its q
// passed the double-precision test when it was made. A negative length is
// the distance of a record whose q took the extended form, or the mark of
// a zero. The sign is tested on the bits, in an integer register: a float
// comparison would have GCC load the length into an SSE register for the
// test and hand it to the x87 unit through a stack slot for the division.
// (The bits read as a signed integer are positive exactly when the sign
// bit is clear and the float is not +0.)
inline bool plainlength(const storedrecord& n) { return static_cast<std::int32_t>(floatbits(n.lng)) > 0; }

// The two ways of forming the pushes, each giving the model's extended-
// precision bits, and the holder's pass and the rim's written once over
// either. A form says how a pair is pushed (`pair`: the push returned for
// the holder's sum, and added to b's displacement when `apply`; a record
// without a plain length is first handed to `unplain`, which deals with a
// zero), how the holder's sum grows (`add`) and how it is taken from the
// holder's displacement at the end (`finish`; false when it cannot be, and
// the holder's pushes are to be summed again at extended precision).

// Extended precision where it is the processor's own (x87): every push
// formed once, at extended precision.
struct extendedform {
    using pressure = real;
    struct sum {
        real x = 0, y = 0;
    };

    template <class record, class unplained>
    static push pair(record* n, float q, float q2, real pa, real pna, const relaxstate& a, relaxstate& b, double,
                     bool apply, unplained&& unplain) {
        return divided(n, q * (pa + b.press) + q2 * (pna + b.press_near), a, b, apply, unplain);
    }
    // The push of D over the pair's length.
    template <class record, class unplained>
    static push divided(record* n, real D, const relaxstate& a, relaxstate& b, bool apply, unplained&& unplain) {
        // A plain length read again from the record, through a volatile
        // access, so that the x87 unit loads it from memory itself rather
        // than GCC reusing the copy it tested (plainlength).
        if (__builtin_expect(plainlength(*n), 1)) {
            D = D / *static_cast<const volatile float*>(&n->lng);
        } else {
            unplain(n);
            D = D / relaxedlength(*n);
        }
        const push u{-static_cast<real>(offsetx(a, b)) * D, -static_cast<real>(offsety(a, b)) * D};
        if (apply) addpush(b, u);
        return u;
    }
    static void add(sum& s, const push& u) {
        s.x += u.ux;
        s.y += u.uy;
    }
    static bool finish(relaxstate& a, const sum& s) {
        a.fx = static_cast<float>(a.fx - s.x);
        a.fy = static_cast<float>(a.fy - s.y);
        return true;
    }
};

// By way of double precision, for an extended precision that is not the
// processor's own: the same bits, with the extended arithmetic left to the
// pairs and particles where the error bounds below cannot vouch for the
// double-precision result.
//
// Per pair, in double precision (u = 2^-53): s1 = pa + pb, A = q s1,
// s2 = pna + pnb, B = q2 s2, D = (A + B) (1 / L), ux = -dx D. Each operation
// adds a relative error of at most u to its result, so with W = (|A| + |B|)
// / L, |D - D*| <= 5.01 u W and |ux - ux*| <= 6.02 u |dx| W against the
// exact values D*, ux* of the same formulas; the extended forms' own errors
// are 2^-11 of those. So |ux - ux_e| <= 2^-50 |dx| W: the bound in `pair`.
// b's push rounds t = bfx + ux (error u |t| more) to float; when no float
// rounding midpoint lies within the bound of t (floatholds), the extended
// sum rounds to the same float. The holder's sum is kept in double with
// its bound (each addition adds 2u |sx| at most, both forms' roundings)
// and checked the same way when it is taken from a's displacement; where it
// cannot be vouched for, the holder's pushes are summed again at extended
// precision. Records with a zero or marked (negative) length take the
// extended form from the start, their push rounded to double for the sum
// (u |ux| at most: the bound of `ofextended`). Every value stays within
// double's normal range here (floats in, at most five operations), so the
// relative bounds hold; infinities and NaNs fail the checks (floatholds,
// pairarith.h) and take the extended form.
struct checkedform {
    using pressure = double;
    struct pairpush {
        double ux, uy, xbound, ybound;
    };
    struct sum {
        double x = 0, y = 0, xbound = 0, ybound = 0;
    };

    template <class record, class unplained>
    static pairpush pair(record* n, float q, float q2, double pa, double pna, const relaxstate& a, relaxstate& b,
                         double, bool apply, unplained&& unplain) {
        if (__builtin_expect(!plainlength(*n), 0)) {
            unplain(n);
            const push u = relaxpair(n, q, q2, pa, pna, a, b);
            if (apply) addpush(b, u);
            return ofextended(u);
        }
        const double A = q * (pa + b.press), B = q2 * (pna + b.press_near);
        const double inverse = 1.0 / static_cast<double>(n->lng);
        const double D = (A + B) * inverse;
        const double W = (std::fabs(A) + std::fabs(B)) * inverse * 0x1p-50;
        return checked(a, b, D, W, apply, [&] { return relaxpair(n, q, q2, pa, pna, a, b); });
    }
    // The push of D (W the bound of its error over |dx|, |dy|), added to
    // b's displacement when `apply`, by way of `exact` where the bound
    // cannot vouch for the sum.
    template <class exactpush>
    static pairpush checked(const relaxstate& a, relaxstate& b, double D, double W, bool apply, exactpush&& exact) {
        pairpush p;
        const float dx = offsetx(a, b), dy = offsety(a, b);
        p.ux = -static_cast<double>(dx) * D;
        p.uy = -static_cast<double>(dy) * D;
        p.xbound = std::fabs(static_cast<double>(dx)) * W;
        p.ybound = std::fabs(static_cast<double>(dy)) * W;
        if (!apply) return p;
        const double tx = b.fx + p.ux, ty = b.fy + p.uy;
        if (__builtin_expect(floatholds(tx, p.xbound) && floatholds(ty, p.ybound), 1)) {
            b.fx = static_cast<float>(tx);
            b.fy = static_cast<float>(ty);
        } else {
            addpush(b, exact());
        }
        return p;
    }
    // An extended push rounded to double for the holder's sum.
    static pairpush ofextended(const push& u) {
        pairpush p;
        p.ux = static_cast<double>(u.ux);
        p.uy = static_cast<double>(u.uy);
        p.xbound = std::fabs(p.ux) * 0x1p-52;
        p.ybound = std::fabs(p.uy) * 0x1p-52;
        return p;
    }
    static void add(sum& s, const pairpush& p) {
        s.x += p.ux;
        s.y += p.uy;
        s.xbound += p.xbound + std::fabs(s.x) * 0x1p-52;
        s.ybound += p.ybound + std::fabs(s.y) * 0x1p-52;
    }
    static bool finish(relaxstate& a, const sum& s) {
        const double tx = a.fx - s.x, ty = a.fy - s.y;
        if (__builtin_expect(!floatholds(tx, s.xbound) || !floatholds(ty, s.ybound), 0)) return false;
        a.fx = static_cast<float>(tx);
        a.fy = static_cast<float>(ty);
        return true;
    }
};

// The form this build takes without viscosity.
using relaxform = std::conditional_t<realisnative, extendedform, checkedform>;

// With viscosity, in either build: the pair's viscous impulse added to D
// before the division by the length (docs/model.md). The impulse is formed
// in double precision, whose every operation is IEEE's on every target
// (SSE2, AArch64, wasm; no contraction), so it has the same bits
// everywhere without the extended arithmetic's cost:
//
//   w = (vax - vbx) dx + (vay - vby) dy,  u = max(-w, 0) / L  (the approach speed),
//   I = q (sigma u + beta u^2) / 2,  D = ext(ext(D + I) / L),
//
// so that b moves by half the impulse away from a, and a by half away from
// b; a pair that does not approach gets I = +0. The velocities are those
// integrate gave this step, read only here (in the states beside the
// positions), so the order of the additions is the relaxation's own.
//
// A holder's impulses are formed a batch of records at a time (`impulses`,
// with formq's q), before the batch's pushes: the pairs' impulses do not
// wait on each other, so their divisions overlap, and the pushes then take
// each pair's I as the pressures' D does: the relaxation form of the build
// with I added to D.
//
// For the build by way of double precision, checkedform's bound holds with
// the impulse: I is exact (the model's own double), T = (A + B) + I is two
// roundings more than A and B's, so with W = (|A| + |B| + |I|) / L,
// |T - T*| <= 4.01 u W L, |D - D*| <= 6.02 u W and |ux - ux*| <= 7.03 u |dx| W
// against the exact values of the same formulas (u = 2^-53); the extended
// forms' own errors are 2^-11 of those. So |ux - ux_e| <= 2^-50 |dx| W, the
// bound checkedform takes, and its checks of b's push and of the holder's
// sum hold as they are. Floats, one I (of floats: at most 11 operations)
// and at most six operations more keep every value within double's normal
// range or at zero, where the relative bounds hold; an infinite or NaN I
// fails the checks and takes the extended form.
struct viscousform : relaxform {
    double sigma, beta;

    // The impulse, from q and the approach speed u = max(-w, 0) / L.
    double impulse(float q, double u) const { return q * (sigma * u + beta * u * u) * 0.5; }
    static double approach(const viscousstate& a, const viscousstate& b, float dx, float dy) {
        const double w = (static_cast<double>(a.vx) - b.vx) * dx + (static_cast<double>(a.vy) - b.vy) * dy;
        // A NaN w fails the comparison and gives 0.
        return -w > 0.0 ? -w : 0.0;
    }
    // The impulse of one record. A zero length (marked or not) counts as
    // the 1 the pair is relaxed over; its dx, dy are 0, so its impulse is 0.
    double impulse(const storedrecord& n, float q, const viscousstate& a, const viscousstate& b) const {
        return impulse(q, approach(a, b, offsetx(a, b), offsety(a, b)) / relaxedlength(n));
    }
    // The impulses of `count` records from n on, of holder a, into is.
    template <class sides>
    void impulses(const storedrecord* n, std::int32_t count, const viscousstate& a, const viscousstate* relaxed,
                  const sides& own, const float* qs, double* is) const {
        std::int32_t m = 0;
#if FLUID_SSE2
        // Two records at a time, their quotients one packed division: each
        // lane's operations are the scalar ones, rounded alike.
        // A state's x, y, vx, vy in one register; dx, dy are the float
        // differences, widened, and w = (vx - vbx) dx + (vy - vby) dy the
        // sum of the two products in either order; max(-w, 0) is the packed
        // maximum, which gives its second operand, +0, for a NaN or a zero -w.
        const auto motion = [](const viscousstate& p) { return _mm_setr_ps(p.x, p.y, p.vx, p.vy); };
        const __m128 ap = motion(a);
        const __m128d av = _mm_cvtps_pd(_mm_movehl_ps(ap, ap));
        const __m128d s = _mm_set1_pd(sigma), bq = _mm_set1_pd(beta), half = _mm_set1_pd(0.5);
        for (; m + 1 < count; m += 2) {
            const __m128 b0 = motion(relaxed[own.at(n[m].j)]);
            const __m128 b1 = motion(relaxed[own.at(n[m + 1].j)]);
            const __m128d p0 = _mm_mul_pd(_mm_sub_pd(av, _mm_cvtps_pd(_mm_movehl_ps(b0, b0))),
                                          _mm_cvtps_pd(_mm_sub_ps(ap, b0)));
            const __m128d p1 = _mm_mul_pd(_mm_sub_pd(av, _mm_cvtps_pd(_mm_movehl_ps(b1, b1))),
                                          _mm_cvtps_pd(_mm_sub_ps(ap, b1)));
            const __m128d w = _mm_add_pd(_mm_unpacklo_pd(p0, p1), _mm_unpackhi_pd(p0, p1));
            const __m128d closing = _mm_max_pd(_mm_xor_pd(w, _mm_set1_pd(-0.0)), _mm_setzero_pd());
            const __m128d u = _mm_div_pd(closing, _mm_set_pd(relaxedlength(n[m + 1]), relaxedlength(n[m])));
            const __m128d q = _mm_set_pd(qs[m + 1], qs[m]);
            const __m128d I =
                _mm_mul_pd(_mm_mul_pd(q, _mm_add_pd(_mm_mul_pd(s, u), _mm_mul_pd(_mm_mul_pd(bq, u), u))), half);
            _mm_storeu_pd(is + m, I);
        }
#endif
        for (; m < count; ++m) is[m] = impulse(n[m], qs[m], a, relaxed[own.at(n[m].j)]);
    }

    // The push of the model at extended precision, with the impulse I.
    static push exact(const storedrecord* n, float q, float q2, real pa, real pna, const relaxstate& a,
                      const relaxstate& b, double I) {
        real D = q * (pa + b.press) + q2 * (pna + b.press_near);
        D = D + static_cast<real>(I);
        D = D / relaxedlength(*n);
        return {-static_cast<real>(offsetx(a, b)) * D, -static_cast<real>(offsety(a, b)) * D};
    }
    // The same from the record alone (resum's).
    push exact(const storedrecord* n, float q, float q2, real pa, real pna, const viscousstate& a,
               const viscousstate& b) const {
        return exact(n, q, q2, pa, pna, a, b, impulse(*n, q, a, b));
    }

    template <class record, class unplained>
    auto pair(record* n, float q, float q2, pressure pa, pressure pna, const viscousstate& a, viscousstate& b, double I,
              bool apply, unplained&& unplain) const {
        if constexpr (realisnative) {
            // extendedform's, with I.
            real D = q * (pa + b.press) + q2 * (pna + b.press_near);
            D = D + static_cast<real>(I);
            return extendedform::divided(n, D, a, b, apply, unplain);
        } else {
            // checkedform's, with I.
            if (__builtin_expect(!plainlength(*n), 0)) {
                unplain(n);
                const push u = exact(n, q, q2, pa, pna, a, b, I);
                if (apply) addpush(b, u);
                return checkedform::ofextended(u);
            }
            // (The pressures are doubles in this build; the casts are for
            // the other's reading of this branch.)
            const double A = q * (static_cast<double>(pa) + b.press);
            const double B = q2 * (static_cast<double>(pna) + b.press_near);
            const double inverse = 1.0 / static_cast<double>(n->lng);
            const double D = ((A + B) + I) * inverse;
            const double W = ((std::fabs(A) + std::fabs(B)) + std::fabs(I)) * inverse * 0x1p-50;
            return checkedform::checked(a, b, D, W, apply, [&] { return exact(n, q, q2, pa, pna, a, b, I); });
        }
    }
};
// The holder's pushes summed again at extended precision, taken from its
// displacement (checkedform's fallback).
// A zero length counts as the 1 it became in the holder's
// pass, so this changes nothing but the sums.
template <class sides, class form, class state>
void resum(const storedrecord* records, const state* relaxed, const recordruns& runs, real pa, real pna, state& ra,
           const sides& own, const form& f) {
    real ex = 0, ey = 0;
    for (const auto& run : runs.at) {
        const storedrecord* n = records + run[0];
        for (std::int32_t m = 0; m < run[1]; ++m, ++n) {
            const float q = n->q();
            const std::size_t bi = own.at(n->j);
            push u;
            if constexpr (std::is_same_v<form, viscousform>)
                u = f.exact(n, q, q * q, pa, pna, ra, relaxed[bi]);
            else
                u = relaxpair(n, q, q * q, pa, pna, ra, relaxed[bi]);
            ex += u.ux;
            ey += u.uy;
        }
    }
    ra.fx = static_cast<float>(ra.fx - ex);
    ra.fy = static_cast<float>(ra.fy - ey);
}

// Relaxes particle a's pairs (a's state in ra): pushes the partners that
// `own` lets it, and takes the sum of its pushes from its own displacement.
template <class sides, class form, class state>
void relaxholder(storedrecord* records, state* relaxed, const recordruns& runs, point& a, state& ra,
                 float* qs, float* q2s, const sides& own, const form& f, bool& zero) {
    const typename form::pressure pa = ra.press, pna = ra.press_near;
    // With viscosity, the impulses of a batch of records.
    constexpr bool viscous = std::is_same_v<form, viscousform>;
    alignas(16) double is[viscous ? qbatch : 1];
    // a's position for the offsets, which no push changes: held in
    // registers through the loop, where through ra it would be read again
    // after every store to a partner (which may be a itself).
    const state at = ra;
    typename form::sum sum;
    for (const auto& run : runs.at) {
        for (std::int32_t done = 0; done < run[1]; done += qbatch) {
            storedrecord* n = records + run[0] + done;
            const std::int32_t count = std::min(run[1] - done, qbatch);
            formq(n, count, qs, q2s);
            if constexpr (viscous) f.impulses(n, count, at, relaxed, own, qs, is);
            for (std::int32_t m = 0; m < count; ++m, ++n) {
                const std::size_t bi = own.at(n->j);
                state& b = relaxed[bi];
                const float q = qs[m], q2 = q2s[m];
                form::add(sum, f.pair(n, q, q2, pa, pna, at, b, viscous ? is[m] : 0.0, own.owns(n->j),
                                      [&a, &zero](storedrecord* r) { coincident<sides>(r, a, zero); }));
            }
        }
    }
    if (!form::finish(ra, sum)) resum(records, relaxed, runs, pa, pna, ra, own, f);
}

// The pushes that a particle of a tile's rim, held by another tile, gives
// the tile's own particles: relaxholder's partner side alone, the same
// arithmetic.
template <class form, class state>
void relaxrim(const storedrecord* records, state* relaxed, const recordruns& runs, const state& ra,
              const border& own, const form& f) {
    const typename form::pressure pa = ra.press, pna = ra.press_near;
    for (const auto& run : runs.at) {
        const storedrecord* n = records + run[0];
        for (std::int32_t m = 0; m < run[1]; ++m, ++n) {
            if (!own.owns(n->j)) continue;
            state& b = relaxed[own.at(n->j)];
            const float q = n->q();
            double I = 0;
            if constexpr (std::is_same_v<form, viscousform>) I = f.impulse(*n, q, ra, b);
            // A zero length is for the holder's own tile to deal with.
            f.pair(n, q, q * q, pa, pna, ra, b, I, true, [](const storedrecord*) {});
        }
    }
}

// Particle p's pressures from the parameters in force, and the state the
// relaxation works on.
relaxstate pressures(point& p, const parameters& ps) {
    if constexpr (realisnative) {
        p.press = static_cast<float>(static_cast<real>(ps.stiffness) * (static_cast<real>(p.rho) - ps.restdensity));
        p.press_near = static_cast<float>(static_cast<real>(ps.nearstiffness) * p.rho_near);
    } else {
        // rho - rest_density, when exact in double, is exact at extended
        // precision too; k times it is then one rounding, checked by
        // floatholds. A product of two floats rounds to float alike either
        // way (tests/sim/fastarith_test.cpp). Neither rests on the values
        // of k, k_near or rest_density.
        double s, t;
        if (sumexact(p.rho, -static_cast<double>(ps.restdensity), s) && floatholds(t = ps.stiffness * s, 0))
            p.press = static_cast<float>(t);
        else
            p.press = static_cast<float>(static_cast<real>(ps.stiffness) * (static_cast<real>(p.rho) - ps.restdensity));
        p.press_near = ps.nearstiffness * p.rho_near;
    }
    return relaxstate{p.press, p.press_near, p.fx, p.fy, p.x, p.y};
}

// A particle's state, with its velocity where the relaxation is viscous.
void fill(relaxstate& s, point& p, const parameters& ps) { s = pressures(p, ps); }
void fill(viscousstate& s, point& p, const parameters& ps) {
    static_cast<relaxstate&>(s) = pressures(p, ps);
    s.vx = p.vx;
    s.vy = p.vy;
}

// The relaxation of the whole grid as one tile: every particle its own, the
// states by index, each holder's records in the runs its point gives
// (runsof), however they were made.
template <class state, class form>
void relaxwhole(world& w, stepcontext& ctx, const form& f) {
    const std::int32_t last = w.lastpoint;
    pointarray& allpoints = w.allpoints;
    const auto n = static_cast<std::size_t>(last + 1);
    ctx.workspace.begin(detail::scratch::room<state>(n));
    state* const relaxed = ctx.workspace.take<state>(n);
    // q and q2 of up to qbatch records at a time (two more for formq's
    // last pair).
    alignas(16) float qs[qbatch + 2], q2s[qbatch + 2];
    for (std::int32_t i = 0; i <= last; ++i) fill(relaxed[i], allpoints[i], w.params);
    storedrecord* const records = w.neighbors.data();
    bool zero = false;
    for (std::int32_t i = 0; i <= last; ++i) {
        point& a = allpoints[i];
        relaxholder(records, relaxed, runsof(a), a, relaxed[i], qs, q2s, whole{}, f, zero);
    }
    for (std::int32_t i = 0; i <= last; ++i) {
        point& p = allpoints[i];
        const relaxstate& r = relaxed[i];
        p.fx = r.fx;
        p.fy = r.fy;
    }
}
void relaxwhole(world& w, stepcontext& ctx) {
    if (w.params.viscous())
        relaxwhole<viscousstate>(w, ctx, viscousform{{}, w.params.sigma, w.params.beta});
    else
        relaxwhole<relaxstate>(w, ctx, relaxform{});
}

// The relaxation in the tiles of `tiles` (tiles.h), on the threads of
// `pool`, the same bits.
//
// The passes over the records visit the holders in index order, each
// holder's records in slot order; a holder adds each push to its partner's
// displacement as it goes (rounded to float each time) and its own sum of
// them once at the end. So particle b's displacement takes the pushes of
// its holders below it in index order, then its own sum, then the pushes
// of its holders above it. Those holders sit in b's cell or the cells left,
// above, above-left and below-left of it (search in search/search.cpp):
// within b's tile or its rim (tiling::inrelaxrim). A tile visits its own
// particles and those of its rim in index order, relaxing its own ones
// whole but pushing only its own partners, and from the rim's only the
// pushes on its own particles: every own particle receives exactly its
// pushes, in order.
//
// That holds for the records as this step's search left them, each
// particle binned where integrate said (stepcontext::cellof, which the
// search checked: searchslots::binnedascellof) and holding one run, the
// one its slot says. Where it does not hold (records made one by one after
// the search, which grow the store; particles filed by hand) the pass
// returns false before it starts, and the caller takes the whole grid as
// one tile.
//
// Nothing else in the pass reads what a tile writes: the pressures and the
// records are read only, and a holder's x (moved by coincident partners) is
// read by no one. The marks of zero lengths wait for the end, when no tile
// reads the records any more.
bool relaxtiled(world& w, stepcontext& ctx, parallelfor& pool, const tiling& tiles) {
    const indexparts parts(w.lastpoint + 1, pool.count());
    const detail::searchslots& sl = ctx.slots;
    const auto n = static_cast<std::size_t>(parts.n);
    // (A world of a quarter of a billion particles, which no memory holds,
    // would not fit the lists' entries and their places.)
    if (!sl.binnedascellof || w.neighbors.size() != sl.records || ctx.cellof.size() != n || sl.slotof.size() != n ||
        sl.id.size() != n || parts.n >= (std::int32_t{1} << 28))
        return false;
    detail::relaxtiles& r = ctx.relaxing;
    const auto ntiles = static_cast<std::int32_t>(tiles.tiles().size());
    // One bit a particle, set by the tile that owns it: atomic, as a word
    // holds the bits of particles of other tiles. Every bit is clear
    // between relaxations.
    const std::size_t words = (n + 63) / 64;
    if (r.haszerowords < words) {
        r.haszero.reset(new std::atomic<std::uint64_t>[words]());
        r.haszerowords = words;
    }
    const auto lists = static_cast<std::size_t>(parts.count) * static_cast<std::size_t>(ntiles);
    r.begin.resize(lists);
    r.end.resize(lists);
    // A particle is an entry of its owner's list and of the lists of the
    // tiles whose rim holds its cell, at most 1 + mostreaders: each part's
    // entries go in a stretch of that many a particle, from where its first
    // particle's would start, so that no part waits for another's count.
    constexpr std::size_t mostentries = 1 + tiling::mostreaders;
    const std::size_t entries = n * mostentries;
    const bool viscous = w.params.viscous();
    ctx.workspace.begin((viscous ? detail::scratch::room<viscousstate>(n) : detail::scratch::room<relaxstate>(n)) +
                        detail::scratch::room<std::uint32_t>(entries));
    // The states, of one kind or the other.
    relaxstate* const plain = viscous ? nullptr : ctx.workspace.take<relaxstate>(n);
    viscousstate* const viscid = viscous ? ctx.workspace.take<viscousstate>(n) : nullptr;
    std::uint32_t* const list = ctx.workspace.take<std::uint32_t>(entries);

    // Each own entry says whether every partner of the particle is the
    // tile's (its cell is not on the tile's right, top or bottom edge).
    constexpr std::uint32_t inneronly = 1u << 30, rimonly = 2u << 30, indexbits = (1u << 30) - 1;
    // The entries are the particles' slots in the search, whose slot arrays
    // say where each particle's records are and are small enough to stay
    // in cache: the particles themselves lie scattered over memory in a
    // tile's order. Every particle is binned, so the slots are the
    // particles, in another order. The states are by slot too, written here
    // from the particles read in index order: a write to another core's
    // cache line waits in the store buffer, where a read of it would stall.
    // A part counts its entries for each tile, places them and writes them
    // in index order, all in one pass: a tile's list is then the parts'
    // entries for it, part by part, which is the order of the indices.
    const std::int32_t* const ids = sl.id.data();
    const std::int32_t* const slotof = sl.slotof.data();
    pool.run(parts.count, [&](std::int32_t part) {
        const std::size_t row = static_cast<std::size_t>(part) * static_cast<std::size_t>(ntiles);
        std::int32_t* const begin = r.begin.data() + row;
        std::int32_t* const next = r.end.data() + row;
        std::fill(next, next + ntiles, 0);
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
            const std::uint16_t c = ctx.cellof[static_cast<std::size_t>(i)];
            ++next[tiles.ownerof(c)];
            for (const std::uint16_t reader : tiles.rimreaders(c)) {
                if (reader == tiling::none) break;
                ++next[reader];
            }
        }
        auto at = static_cast<std::int32_t>(static_cast<std::size_t>(parts.begin(part)) * mostentries);
        for (std::int32_t t = 0; t < ntiles; ++t) {
            const std::int32_t here = next[t];
            begin[t] = next[t] = at;
            at += here;
        }
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
            const std::uint16_t c = ctx.cellof[static_cast<std::size_t>(i)];
            const std::uint16_t t = tiles.ownerof(c);
            const tile& own = tiles.tiles()[t];
            const grid& g = w.cells[c];
            const bool inside = g.x + 1 < own.c1 && g.y > own.r0 && g.y + 1 < own.r1;
            const auto slot = static_cast<std::uint32_t>(slotof[i]);
            point& p = w.allpoints[i];
            if (viscous)
                fill(viscid[slot], p, w.params);
            else
                plain[slot] = pressures(p, w.params);
            list[next[t]++] = inside ? slot | inneronly : slot;
            for (const std::uint16_t reader : tiles.rimreaders(c)) {
                if (reader == tiling::none) break;
                list[next[reader]++] = slot | rimonly;
            }
        }
    });

    // A tile relaxes its list, then hands its particles' displacements
    // back: it is the only writer of them, so they are final once its list
    // is done, and its own thread reads the states it wrote (the particles'
    // writes go to the store buffer, where a read of another core's cache
    // line would wait for it).
    storedrecord* const records = w.neighbors.data();
    const std::int32_t* const ends = sl.next.data();
    const std::int32_t* const counts = sl.count.data();
    std::atomic<bool> anyzero{false};
    auto relaxtiles = [&](auto* relaxed, const auto& f) {
        pool.run(ntiles, [&](std::int32_t job) {
            alignas(16) float qs[qbatch + 2], q2s[qbatch + 2];
            const auto t = static_cast<std::uint16_t>(job);
            const border edge{slotof, ctx.cellof.data(), &tiles, t};
            const inner within{slotof};
            bool zeros = false;
            for (std::int32_t part = 0; part < parts.count; ++part) {
                const std::size_t at = static_cast<std::size_t>(part) * static_cast<std::size_t>(ntiles) + t;
                for (std::int32_t e = r.begin[at], end = r.end[at]; e < end; ++e) {
                    const std::uint32_t entry = list[e];
                    const std::uint32_t s = entry & indexbits;
                    const std::int32_t i = ids[s];
                    const recordruns runs{{{ends[s] - counts[s], counts[s]}, {0, 0}}};
                    if ((entry & rimonly) != 0) {
                        relaxrim(records, relaxed, runs, relaxed[s], edge, f);
                        continue;
                    }
                    point& a = w.allpoints[i];
                    bool zero = false;
                    if ((entry & inneronly) != 0)
                        relaxholder(records, relaxed, runs, a, relaxed[s], qs, q2s, within, f, zero);
                    else
                        relaxholder(records, relaxed, runs, a, relaxed[s], qs, q2s, edge, f, zero);
                    if (zero) {
                        r.haszero[static_cast<std::size_t>(i) / 64].fetch_or(std::uint64_t{1} << (i % 64), std::memory_order_relaxed);
                        zeros = true;
                    }
                }
            }
            const tile& own = tiles.tiles()[static_cast<std::size_t>(job)];
            sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t s) {
                point& p = w.allpoints[ids[s]];
                const relaxstate& done = relaxed[s];
                p.fx = done.fx;
                p.fy = done.fy;
            });
            if (zeros) anyzero.store(true, std::memory_order_relaxed);
        });
    };
    if (viscous)
        relaxtiles(viscid, viscousform{{}, w.params.sigma, w.params.beta});
    else
        relaxtiles(plain, relaxform{});

    // The marks of zero lengths, where there are any (coincident
    // particles, seldom), once no tile reads the records.
    if (!anyzero.load(std::memory_order_relaxed)) return true;
    pool.run(ntiles, [&](std::int32_t job) {
        const tile& own = tiles.tiles()[static_cast<std::size_t>(job)];
        sl.eachslot(own.c0, own.c1, own.r0, own.r1, [&](std::int32_t s) {
            const std::int32_t i = ids[s];
            std::atomic<std::uint64_t>& word = r.haszero[static_cast<std::size_t>(i) / 64];
            const std::uint64_t bit = std::uint64_t{1} << (i % 64);
            if ((word.load(std::memory_order_relaxed) & bit) == 0) return;
            word.fetch_and(~bit, std::memory_order_relaxed);
            point& p = w.allpoints[i];
            for (std::int32_t slot = 0; slot < p.neighborcnt; ++slot) {
                storedrecord& record = w.neighbors[recordat(p, slot)];
                if (record.lng == 0) record.lng = storedrecord::relaxedzero;
            }
        });
    });
    return true;
}

}  // namespace

void relax(world& w, stepcontext& ctx) {
    w.pairtests = 0;
    w.pairhits = 0;

    parallelfor& pool = ctx.threads(w.lastpoint + 1);
    const tiling& cut = ctx.tilesfor(pool.count());
    if (cut.iswhole() || !relaxtiled(w, ctx, pool, cut)) relaxwhole(w, ctx);

    for (grid& c : w.cells) c.numpoints = 0;
}

}  // namespace fluid

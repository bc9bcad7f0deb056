// The arithmetic of an accepted pair in SSE2 double precision, giving the
// bits of the model's extended-precision arithmetic: the distance, q and the
// density sums. The search and the relaxation use these where they apply
// and keep the extended forms for the rest.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstdint>

#include "arith/numeric.h"
#include "sim/params.h"
#if FLUID_SSE2
#include <emmintrin.h>
#endif

namespace fluid {

// A pair's offset along one axis, the holder's coordinate minus the other's,
// rounded once to float. The model forms the difference at extended
// precision and rounds that to float: the same bits, as the exact
// difference of two floats fits the 64-bit significand unless one is below
// 2^-39 of the other, and then both roundings give the larger. The search
// forms a record's dx and dy so, and the relaxation forms them again from
// the same positions instead of keeping them in the record.
inline float pairdelta(float holder, float other) { return holder - other; }

// The squared distance. The model forms dd = dx^2 + dy^2 at extended
// precision and rounds it to double for the square root; p = dx^2 and
// s = dy^2 are exact in double precision (at most 48 significant bits), and
// SSE2 rounds p + s to double once. The two agree whenever the exact sum fits
// the 64-bit extended significand. Say p >= s > 0 and s >= p / 2^14: p is a
// multiple of 2^(e - 47), e the exponent of p, s one of 2^(e - 14 - 47), and
// their sum lies below 2^(e + 2), so it is a multiple of 2^(e - 61) below
// 2^(e + 2): 63 bits. A zero term leaves the other, exact.
//
// In terms of the offsets: s >= p / 2^14 exactly when the smaller of |dx|,
// |dy| times 2^7 (exact) is at least the larger. Pairs nearly along an axis,
// about one in a hundred, fail.
//
// The comparisons are written as SSE's minimum and maximum take them (the
// second operand where the first is not less, or not greater), so that a
// pair with a NaN fails alike in both forms.
inline bool squaresexact(float dx, float dy) {
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    const float lo = ax < ay ? ax : ay, hi = ax > ay ? ax : ay;
    return lo * 128.0f >= hi || lo == 0.0f;
}

#if FLUID_SSE2
// squaresexact for four pairs at once: a lane is all ones when its pair
// passes.
inline __m128 squaresexact(__m128 dx, __m128 dy) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(INT32_MAX));
    const __m128 ax = _mm_and_ps(dx, magnitude), ay = _mm_and_ps(dy, magnitude);
    const __m128 lo = _mm_min_ps(ax, ay), hi = _mm_max_ps(ax, ay);
    return _mm_or_ps(_mm_cmpge_ps(_mm_mul_ps(lo, _mm_set1_ps(128.0f)), hi), _mm_cmpeq_ps(lo, _mm_setzero_ps()));
}
#endif

// The distance of a pair that passes squaresexact: sqrt(dx^2 + dy^2) in
// double precision, rounded to float, as the model forms it.
inline float distanceofsquares(float dx, float dy) {
#if FLUID_SSE2
    // Kept in SSE registers: GCC otherwise sends the sum through memory.
    const __m128d p = _mm_set_sd(static_cast<double>(dx) * dx), s = _mm_set_sd(static_cast<double>(dy) * dy);
    const __m128d dd = _mm_add_sd(p, s);
    return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_sqrt_sd(dd, dd)));
#else
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
#endif
}

// distanceofsquares(ax - bx, ay - by), the two differences, conversions and
// squares in the two lanes of SSE2 registers: the same operations lane by
// lane, then the same sum, square root and rounding.
inline float distancebetween(float ax, float ay, float bx, float by) {
#if FLUID_SSE2
    const __m128d d = _mm_cvtps_pd(_mm_sub_ps(_mm_setr_ps(ax, ay, 0.0f, 0.0f), _mm_setr_ps(bx, by, 0.0f, 0.0f)));
    const __m128d squares = _mm_mul_pd(d, d);
    const __m128d dd = _mm_add_sd(squares, _mm_unpackhi_pd(squares, squares));
    return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_sqrt_sd(dd, dd)));
#else
    return distanceofsquares(ax - bx, ay - by);
#endif
}

// The model's distance, from the extended-precision sum of squares, for any
// pair: the reference for distanceofsquares and distancechecked.
inline float distanceextended(float dx, float dy) {
    const real dd = static_cast<real>(dx) * dx + static_cast<real>(dy) * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(dd)));
}

// The distance of any pair in double precision where that provably gives the
// model's bits; false where it may not (r is then left alone).
//
// With p = dx^2 and s = dy^2 (exact), S = p + s exactly and t = p + s in
// double precision (S rounded once), the model rounds S to E, the nearest
// 64-bit significand, and E to double. Knuth's two-sum gives the rounding
// error e = S - t exactly. When t is not a power of two, the doubles next to
// t lie one ulp u away on both sides and the rounding midpoints half an ulp:
// t - u/2 and t + u/2. E differs from S by at most half a 64-bit ulp, u/2^12,
// so when |e| < u/2 - u/2^12, E lies strictly between the two midpoints and
// rounds to t as well. Otherwise (S within a 64-bit ulp of a midpoint, about
// one pair in 2^11 of those that squaresexact turns away; t a power of two,
// zero or not a number) the caller takes the extended form. (A nonzero t is
// at least 2^-298, the square of the least float, so the ulp and the bound
// are exact.)
inline bool distancechecked(float dx, float dy, float& r) {
    const double p = static_cast<double>(dx) * dx, s = static_cast<double>(dy) * dy;
    const double t = p + s;
    const double bv = t - p;
    const double e = (p - (t - bv)) + (s - bv);
    const std::uint64_t b = doublebits(t);
    constexpr std::uint64_t exponent = 0x7ff0000000000000u, fraction = 0x000fffffffffffffu;
    const double u = frombits(b & exponent) * 0x1p-52;  // the ulp of t
    if (!(std::fabs(e) < u * (0.5 - 0x1p-12)) || (b & fraction) == 0) return false;
    r = static_cast<float>(std::sqrt(t));
    return true;
}

// The model's density-sum step: float(v + w) with v + w formed at extended
// precision (rounded to the 64-bit significand), then rounded to float.
inline float addweightextended(float v, double w) { return static_cast<float>(v + static_cast<real>(w)); }

// For addweight below, with S = v + w exactly and E its rounding to the
// 64-bit significand: t = v + w in double precision lies within 2^12 double
// ulps of m, the midpoint between two floats lo < m < up. E - m decides which
// one the model's rounding gives, and it is found exactly:
// - e = S - t, exactly, by Knuth's two-sum;
// - t lies at least 2^28 - 2^12 double ulps from either end of its binade,
//   so S and E share it: there the 64-bit significands are the multiples of
//   u = ulp(t) / 2^11, t is one of them and its last 11 of 64 bits are zero,
//   so E = t + k u with k = e / u rounded to the nearest integer, ties to
//   the even one (the parity of E's last bit is that of k);
// - (t - m) + k u: t - m is a multiple of u below 2^23 u in size, k u one
//   below 2^10 u, so the sum is exact.
// Above m: up; below: lo; on m: the one whose last bit is zero.
inline float addweightnear(float v, double w, double t) {
    const double vv = v;
    const double bv = t - vv;
    const double e = (vv - (t - bv)) + (w - bv);
    const std::uint64_t b = doublebits(t);
    const std::uint64_t top = b & ~((std::uint64_t{1} << 29) - 1);
    const double m = frombits(top | (std::uint64_t{1} << 28));
    // 2^(63 - exponent of t): one over u.
    const std::uint64_t exponent = (b >> 52) & 0x7ff;
    const double perunit = frombits((2 * 1023 + 63 - exponent) << 52);
    // Rounds to the nearest integer, ties to even, for |x| < 2^51.
    const double rounder = 0x1.8p52;
    const double steps = (e * perunit + rounder) - rounder;
    const double d = (t - m) + steps / perunit;
    const float lo = static_cast<float>(frombits(top));
    const float up = static_cast<float>(frombits(top + (std::uint64_t{1} << 29)));
    if (d > 0) return up;
    if (d < 0) return lo;
    return (top >> 29) & 1 ? up : lo;
}

// The same for a sum that the search keeps in its range: v and t = v + w
// zero or in [2^-126, 2^126). (The search's sums start at zero or a
// validated value and add q^3 of accepted pairs, zero or at least 2^-72.)
//
// Let S = v + w exactly and t the double nearest S (SSE2). The model rounds
// S to E, the nearest 64-bit significand, then to float. E is no further
// from S than t is (t is a candidate for E), so S and E both lie within one
// double ulp of t. When the 29 bits that rounding t to float drops are more
// than 2^12 double ulps from the rounding midpoint pattern (1 and 28 zeros),
// no float rounding boundary lies within one ulp of t, and t, S and E all
// round to the same float. That is all but one sum in 2^16; addweightnear
// (above) decides the rest.
inline float addweight(float v, double w) {
    const double t = static_cast<double>(v) + w;
    if (__builtin_expect(!nearfloatmidpoint(t), 1)) return static_cast<float>(t);
    return addweightnear(v, w, t);
}

// a + b in double precision, and whether that is the exact sum (Knuth's
// two-sum: the rounding error, found exactly, is zero). Infinite and NaN
// sums count as inexact. A sum exact in double is exact at extended
// precision too, so rounding s to float gives the model's float.
inline bool sumexact(double a, double b, double& s) {
    s = a + b;
    const double bv = s - a;
    return (a - (s - bv)) + (b - bv) == 0;
}

// Whether a double t, within `bound` (plus t's own rounding) of an
// extended-precision value, rounds to float as that value does: no float
// rounding midpoint lies between them. With t's last 29 bits `dropped` (the
// bits rounding to float drops) counted in t's double ulps, the midpoint
// above or below t within its float step is |dropped - 2^28| ulps away;
// when t's float neighbour below is a power of two the midpoint beyond it
// is only a quarter step (2^27 ulps) below that neighbour, so dropped + 2^27
// bounds the distance downwards. t's own rounding adds half an ulp, the
// extended value's 2^-11 of one. t must be a normal float's size (the float
// subnormals round on other bits); NaN bounds and values fail.
inline bool floatholdsfar(double t, double bound) {
    const double m = std::fabs(t);
    if (!(m >= 0x1p-126 && m <= static_cast<double>(FLT_MAX))) return false;
    const std::uint64_t b = doublebits(t);
    const auto dropped = static_cast<std::int64_t>(b & ((std::uint64_t{1} << 29) - 1));
    const std::int64_t half = std::int64_t{1} << 28;
    const std::int64_t fromhalf = dropped > half ? dropped - half : half - dropped;
    const std::int64_t ulps = fromhalf < dropped + (half >> 1) ? fromhalf : dropped + (half >> 1);
    const double ulp = frombits(b & 0x7ff0000000000000u) * 0x1p-52;
    return bound + ulp < static_cast<double>(ulps) * ulp;
}

// The same, first by a quicker test that settles nearly every case: when
// t is not near a midpoint (nearfloatmidpoint: more than 2^12 ulps, so
// more than 2^-41 |t|, from it) a bound below 2^-42 |t| suffices.
inline bool floatholds(double t, double bound) {
    const double m = std::fabs(t);
    if (__builtin_expect(bound < m * 0x1p-42 && m >= 0x1p-126 && m <= static_cast<double>(FLT_MAX) &&
                             !nearfloatmidpoint(t),
                         1))
        return true;
    return floatholdsfar(t, bound);
}

// q as the pair test forms it from the distance r: 1 - r / h at extended
// precision, rounded to float. The store keeps r only and forms q again where
// it is read, so this runs once per record in the search and again in the
// relaxation; the x87 division is the slow part.
inline float qofdistanceextended(float r) { return static_cast<float>(1 - static_cast<real>(r) / h); }

// The same float by way of double precision, when that provably agrees.
// Let v = 1 - r / 25 exactly, and c the double nearest 1/25 (within a
// relative 2^-53). For 0 <= r <= 25 the product r * c is within 2^-52 of
// r / 25 (two relative errors of 2^-53 on a value below 1), and u = 1 - r * c
// within 2^-52 + 2^-54 < 2^-51 of v (the difference is exact for products
// from 1/2 up and off by at most 2^-54 below); the extended form is within
// 2^-64 of v. Rounding u, v and the extended value to float gives the same
// float unless a float rounding midpoint lies between two of them or on
// one. For 2^-10 <= u <= 1 a double ulp of u is at least 2^-62, so 2^-51 is
// at most 2^11 of them: when the 29 bits that rounding to float drops are
// more than 2^12 ulps from the midpoint pattern (1 and 28 zeros), no midpoint
// is within 2^-51 of u and all three round alike. Otherwise (r above about
// 24.97, r < 0 or not a number, or one value in 2^16 near a midpoint) the
// extended form decides. tests/sim/fastarith_test.cpp compares the two on every
// float from 0 to 25.
static_assert(h == 25.0f, "qofdistance divides by 25");
inline double qbydouble(float r) { return 1.0 - static_cast<double>(r) * (1.0 / 25.0); }
// Whether u = qbydouble(r) rounds to q (the test above).
inline bool qdoubleholds(double u) { return u >= 0x1p-10 && u <= 1.0 && !nearfloatmidpoint(u); }
// q, and whether it came by way of double precision (records keep that).
struct qformed {
    float q;
    bool bydouble;
};
inline qformed qofdistanceformed(float r) {
    const double u = qbydouble(r);
    if (qdoubleholds(u)) return {static_cast<float>(u), true};
    return {qofdistanceextended(r), false};
}
inline float qofdistance(float r) { return qofdistanceformed(r).q; }

// q and q2 of the records n[0 .. count - 1] into qs and q2s, which have room
// for count rounded up to even: the double-precision path of qofdistance
// (on both lanes of an SSE2 register where there is one) for the records whose lng is not negative
// (their q passed its test when they were made), and the record's own q()
// (storedrecord::q in searchresult.h) for the rest. The relaxation forms a run's
// q this way before it relaxes the run.
inline constexpr std::int32_t qbatch = 64;
template <class record>
inline void formq(const record* n, std::int32_t count, float* qs, float* q2s) {
#if FLUID_SSE2
    const __m128d c = _mm_set1_pd(1.0 / 25.0), one = _mm_set1_pd(1.0);
    static_assert(sizeof(record) == 8 && offsetof(record, lng) == 4, "a record is j, then the length");
    std::int32_t at = 0;
    // Four records at a time, the lengths taken from two loads of two
    // records each; the last one to three two at a time (no load past the
    // run, which may end the store).
    for (; at + 4 <= count; at += 4) {
        // (The intrinsic loads may alias anything.)
        const __m128 r01 = _mm_loadu_ps(reinterpret_cast<const float*>(n + at));
        const __m128 r23 = _mm_loadu_ps(reinterpret_cast<const float*>(n + at + 2));
        const __m128 lengths = _mm_shuffle_ps(r01, r23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128d u01 = _mm_sub_pd(one, _mm_mul_pd(_mm_cvtps_pd(lengths), c));
        const __m128d u23 = _mm_sub_pd(one, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(lengths, lengths)), c));
        const __m128 q = _mm_movelh_ps(_mm_cvtpd_ps(u01), _mm_cvtpd_ps(u23));
        _mm_storeu_ps(qs + at, q);
        _mm_storeu_ps(q2s + at, _mm_mul_ps(q, q));
        const int marked = _mm_movemask_ps(lengths);
        if (marked != 0) {
            for (std::int32_t lane = 0; lane < 4; ++lane) {
                if (!(marked & (1 << lane))) continue;
                const float v = n[at + lane].q();
                qs[at + lane] = v;
                q2s[at + lane] = v * v;
            }
        }
    }
    for (; at < count; at += 2) {
        const float l0 = n[at].lng, l1 = at + 1 < count ? n[at + 1].lng : l0;
        const __m128 lengths = _mm_setr_ps(l0, l1, 0.0f, 0.0f);
        const __m128d u = _mm_sub_pd(one, _mm_mul_pd(_mm_cvtps_pd(lengths), c));
        const __m128 q = _mm_cvtpd_ps(u);
        _mm_storel_pi(reinterpret_cast<__m64*>(qs + at), q);
        _mm_storel_pi(reinterpret_cast<__m64*>(q2s + at), _mm_mul_ps(q, q));
        const int marked = _mm_movemask_ps(lengths);
        if (marked != 0) {
            for (std::int32_t lane = 0; lane < 2 && at + lane < count; ++lane) {
                if (!(marked & (1 << lane))) continue;
                const float v = n[at + lane].q();
                qs[at + lane] = v;
                q2s[at + lane] = v * v;
            }
        }
    }
#else
    for (std::int32_t at = 0; at < count; ++at) {
        const float l = n[at].lng;
        const float v = (floatbits(l) >> 31) != 0 ? n[at].q() : static_cast<float>(qbydouble(l));
        qs[at] = v;
        q2s[at] = v * v;
    }
#endif
}

}  // namespace fluid

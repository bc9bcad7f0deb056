// Screening of a particle's candidate pairs: which are surely within h, and
// which only the extended-precision test can decide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/pairarith.h"
#if FLUID_SSE2
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace fluid::detail {

// What screening found among up to 64 candidates.
struct screened {
    std::uint64_t sure = 0, unsure = 0;
    std::uint64_t inexact = 0;  // candidates that fail squaresexact
};

// Bits 0 .. n - 1.
inline std::uint64_t lowbits(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// The candidates of slots t0 .. t0 + n - 1 (n <= 64) for slot a: bit k of
// `sure` is set when t0 + k is surely accepted (its estimated squared
// distance is below `accepts`), of `unsure` when only extended precision can
// tell (below `rejects` too). One candidate at a time, in plain C++.
inline screened screenone(const float* x, const float* y, std::size_t a, std::size_t t0, std::size_t n,
                          float accepts, float rejects) {
    screened out;
    for (std::size_t k = 0; k < n; ++k) {
        // The differences are the model's, rounded once (see
        // tests/sim/fastarith_test.cpp); the sum of squares is the estimate.
        const float dx = x[a] - x[t0 + k];
        const float dy = y[a] - y[t0 + k];
        const float dd = dx * dx + dy * dy;
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (dd < accepts)
            out.sure |= bit;
        else if (dd <= rejects)  // neither surely in nor surely out (nor not a number)
            out.unsure |= bit;
        if (!squaresexact(dx, dy)) out.inexact |= bit;
    }
    return out;
}

#if FLUID_SSE2
// screenone four candidates at a time, SSE2: the same single-precision
// operations, so the same verdicts. Reads up to three slots past the end
// (the slot arrays have room); their bits are dropped.
inline screened screenfour(const float* x, const float* y, std::size_t a, std::size_t t0, std::size_t n,
                           float accepts, float rejects) {
    const __m128 ax = _mm_set1_ps(x[a]), ay = _mm_set1_ps(y[a]);
    const __m128 low = _mm_set1_ps(accepts), high = _mm_set1_ps(rejects);
    screened out;
    for (std::size_t k = 0; k < n; k += 4) {
        const __m128 dx = _mm_sub_ps(ax, _mm_loadu_ps(x + t0 + k));
        const __m128 dy = _mm_sub_ps(ay, _mm_loadu_ps(y + t0 + k));
        const __m128 dd = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const auto in = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(dd, low)));
        // Neither surely in nor surely out (nor not a number).
        const auto near = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(dd, high))) & ~in;
        out.sure |= static_cast<std::uint64_t>(in) << k;
        out.unsure |= static_cast<std::uint64_t>(near) << k;
        const auto uneven = static_cast<unsigned>(_mm_movemask_ps(squaresexact(dx, dy))) ^ 15u;
        out.inexact |= static_cast<std::uint64_t>(uneven) << k;
    }
    const std::uint64_t keep = lowbits(n);
    out.sure &= keep;
    out.unsure &= keep;
    return out;
}

#endif

#if FLUID_AVX2
// screenone eight candidates at a time, for processors with AVX2: the same
// single-precision operations, so the same verdicts. Reads up to seven slots
// past the end.
inline __attribute__((target("avx2"))) screened screeneight(const float* x, const float* y, std::size_t a,
                                                            std::size_t t0, std::size_t n, float accepts,
                                                            float rejects) {
    const __m256 ax = _mm256_set1_ps(x[a]), ay = _mm256_set1_ps(y[a]);
    const __m256 low = _mm256_set1_ps(accepts), high = _mm256_set1_ps(rejects);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MAX));
    screened out;
    for (std::size_t k = 0; k < n; k += 8) {
        const __m256 dx = _mm256_sub_ps(ax, _mm256_loadu_ps(x + t0 + k));
        const __m256 dy = _mm256_sub_ps(ay, _mm256_loadu_ps(y + t0 + k));
        const __m256 dd = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        const auto in = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(dd, low, _CMP_LT_OQ)));
        const auto near = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(dd, high, _CMP_LE_OQ))) & ~in;
        out.sure |= static_cast<std::uint64_t>(in) << k;
        out.unsure |= static_cast<std::uint64_t>(near) << k;
        // squaresexact, eight wide.
        const __m256 mx = _mm256_and_ps(dx, magnitude), my = _mm256_and_ps(dy, magnitude);
        const __m256 lo = _mm256_min_ps(mx, my), hi = _mm256_max_ps(mx, my);
        const __m256 even = _mm256_or_ps(_mm256_cmp_ps(_mm256_mul_ps(lo, _mm256_set1_ps(128.0f)), hi, _CMP_GE_OQ),
                                         _mm256_cmp_ps(lo, _mm256_setzero_ps(), _CMP_EQ_OQ));
        out.inexact |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(even)) ^ 0xffu) << k;
    }
    const std::uint64_t keep = lowbits(n);
    out.sure &= keep;
    out.unsure &= keep;
    return out;
}

#endif

}  // namespace fluid::detail

// The search forms some single-precision results with one SSE instruction
// where the model's arithmetic is "at extended precision, then rounded to
// float". For one addition, subtraction or multiplication of two floats the
// two agree on every input: the extended result (64-bit significand) is
// already the exact result rounded once, and since 64 >= 2 * 24 + 2 rounding
// it again to 24 bits gives what rounding the exact result once would. These
// tests check that claim, bit for bit, on boundary values and many millions
// of random operands, so a compiler or flag change that broke it would show.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "floatbits.h"
#include "sim/params.h"
#include "sim/searchresult.h"

namespace {

using fluid::real;
using fluid::testing::bits;
using fluid::testing::frombits;

// Out of line, so that neither form is folded at compile time.
__attribute__((noinline)) float extsub(float a, float b) { return static_cast<float>(static_cast<real>(a) - b); }
__attribute__((noinline)) float extadd(float a, float b) { return static_cast<float>(a + static_cast<real>(b)); }
__attribute__((noinline)) float extmul(float a, float b) { return static_cast<float>(static_cast<real>(a) * b); }
__attribute__((noinline)) float fastsub(float a, float b) { return a - b; }
__attribute__((noinline)) float fastadd(float a, float b) { return a + b; }
__attribute__((noinline)) float fastmul(float a, float b) { return a * b; }

// Equal to the bit, except that any two NaNs count as equal: where the search
// uses these forms a NaN result is rejected (dx, dy) or cannot occur (sums
// and products of finite weights), so its payload is never seen.
::testing::AssertionResult same(const char* op, float a, float b, float ext, float fast) {
    if (std::isnan(ext) && std::isnan(fast)) return ::testing::AssertionSuccess();
    if (bits(ext) == bits(fast)) return ::testing::AssertionSuccess();
    char buf[200];
    std::snprintf(buf, sizeof buf, "%a %s %a: extended %a, single %a", static_cast<double>(a), op,
                  static_cast<double>(b), static_cast<double>(ext), static_cast<double>(fast));
    return ::testing::AssertionFailure() << buf;
}

void checkall(float a, float b) {
    ASSERT_TRUE(same("-", a, b, extsub(a, b), fastsub(a, b)));
    ASSERT_TRUE(same("+", a, b, extadd(a, b), fastadd(a, b)));
    ASSERT_TRUE(same("*", a, b, extmul(a, b), fastmul(a, b)));
    // The search's reach tests compare |dx| as a float where the model widens
    // it to double first: exact either way.
    const float d = fastsub(a, b);
    ASSERT_EQ(std::fabs(static_cast<double>(d)) > fluid::h, std::fabs(d) > fluid::h);
}

std::vector<float> boundaryvalues() {
    std::vector<float> v = {0.0f, 1.0f, 2.0f, 0.5f, 12.5f, 25.0f, 625.0f, 700.0f, 1000.0f, 0.035f, 10.0f,
                            FLT_MIN, FLT_MAX, FLT_EPSILON, FLT_TRUE_MIN, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 1.0f + FLT_EPSILON, 1.0f - FLT_EPSILON / 2,
                            16777216.0f, 16777215.0f, 8388608.5f, 0x1.fffffep-1f, 0x1.000002p+0f, 0x1p-126f,
                            0x1.fffffcp-127f, 0x1p-149f, 0x1.8p-149f, 0x1p+127f, 0x1.fffffep+127f, 0x1p-24f,
                            0x1p-25f, 0x1.000002p-25f, 0x1.fffffep-26f, 0x1p-48f, 0x1p-49f};
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        v.push_back(-v[i]);
        v.push_back(std::nextafter(v[i], 0.0f));
        v.push_back(std::nextafter(v[i], std::numeric_limits<float>::infinity()));
    }
    return v;
}

TEST(fastarith, boundary_pairs) {
    const std::vector<float> v = boundaryvalues();
    for (float a : v)
        for (float b : v) checkall(a, b);
}

// Every bit pattern is as likely: all exponents, subnormals, infinities and
// NaNs, in every combination of signs.
TEST(fastarith, random_bit_patterns) {
    std::mt19937 gen(20261214);
    for (int n = 0; n < 4000000; ++n) checkall(frombits(static_cast<std::uint32_t>(gen())), frombits(static_cast<std::uint32_t>(gen())));
}

// Operands whose exponents differ by 0 to 60: the range where the exact
// result needs more than 24 bits and rounding decides, including the halfway
// cases that a careless second rounding gets wrong.
TEST(fastarith, close_exponents) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> expo(-140, 120), gap(0, 60);
    std::uniform_int_distribution<std::uint32_t> mant(0, (1u << 23) - 1);
    for (int n = 0; n < 4000000; ++n) {
        const int e = expo(gen);
        const float a = std::ldexp(static_cast<float>(mant(gen) | (1u << 23)), e - 23);
        float b = std::ldexp(static_cast<float>(mant(gen) | (1u << 23)), e - gap(gen) - 23);
        if (gen() & 1) b = -b;
        checkall(a, b);
        checkall(b, a);
    }
}

// Ties: a + b exactly halfway between two floats, with and without a tail
// far below it that a second rounding could lose or invent.
TEST(fastarith, halfway_sums) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<std::uint32_t> mant(0, (1u << 23) - 1);
    std::uniform_int_distribution<int> tail(0, 40);
    for (int n = 0; n < 1000000; ++n) {
        const float a = std::ldexp(static_cast<float>(mant(gen) | (1u << 23)), -23);  // in [1, 2)
        const float half = 0x1p-24f;                                                  // half an ulp of a
        checkall(a, half);
        checkall(a, -half);
        const float withtail = half + std::ldexp(1.0f, -25 - tail(gen));
        checkall(a, withtail);
        checkall(a, -withtail);
        const float below = half - std::ldexp(1.0f, -48 - tail(gen) / 4);
        checkall(a, below);
        checkall(a, -below);
    }
}

// The search's own operands: positions in and around the box, weights and
// density sums in their ranges.
TEST(fastarith, model_ranges) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> pos(-200.0f, 1200.0f), near(-0.5f, 0.5f), q(0.0f, 1.0f), sum(0.0f, 60.0f);
    for (int n = 0; n < 2000000; ++n) {
        const float x = pos(gen);
        checkall(x, x + near(gen));
        checkall(x, pos(gen));
        const float w = q(gen);
        checkall(w, w);
        checkall(sum(gen), w * w);
    }
}

// q = 1 - r / h from a pair's distance: qofdistance takes a double-precision
// path and falls back to the extended form near float rounding midpoints.
// Both must give the same float for every distance the search can make
// (0 <= r < 25, and r = 25 where the square root rounds up) and for the
// inputs outside that range that reach the fallback.
::testing::AssertionResult sameq(float r) {
    const float ext = fluid::qofdistanceextended(r), fast = fluid::qofdistance(r);
    if (std::isnan(ext) && std::isnan(fast)) return ::testing::AssertionSuccess();
    if (bits(ext) == bits(fast)) return ::testing::AssertionSuccess();
    char buf[160];
    std::snprintf(buf, sizeof buf, "r = %a: extended %a, double path %a", static_cast<double>(r),
                  static_cast<double>(ext), static_cast<double>(fast));
    return ::testing::AssertionFailure() << buf;
}

// Every float from 0 to 25, in bit-pattern order: every distance the search
// can make.
TEST(fastarith, q_every_distance_from_0_to_25) {
    for (std::uint32_t b = 0; b <= bits(25.0f); ++b) ASSERT_TRUE(sameq(frombits(b)));
}

// Random distances, the boundary values, and inputs the search never makes
// (negative, huge, infinite, not a number), which the fallback takes.
TEST(fastarith, q_random_and_boundary_distances) {
    std::mt19937 gen(25);
    std::uniform_real_distribution<float> r(0.0f, 25.0f);
    for (int n = 0; n < 4000000; ++n) ASSERT_TRUE(sameq(r(gen)));
    for (int n = 0; n < 1000000; ++n) ASSERT_TRUE(sameq(frombits(static_cast<std::uint32_t>(gen()))));
    for (float v : boundaryvalues()) ASSERT_TRUE(sameq(v));
}

// The relaxation's batched form: every float from 0 to 25 as the lengths of
// runs of records, odd and even run lengths, and the relaxed-zero mark. The
// records are made as the search makes them, so those whose q needs the
// extended form carry the mark that says so.
TEST(fastarith, q_batches_match_the_extended_form) {
    std::vector<fluid::storedrecord> run(fluid::qbatch);
    float qs[fluid::qbatch + 2], q2s[fluid::qbatch + 2];
    std::int32_t length = fluid::qbatch;
    std::uint32_t b = 0;
    const std::uint32_t last = bits(25.0f);
    while (b <= last) {
        // Run lengths cycle through 1 .. qbatch so that every lane position
        // and the odd last lane come round.
        length = length == fluid::qbatch ? 1 : length + 1;
        std::int32_t count = 0;
        for (; count < length && b <= last; ++count, ++b)
            run[static_cast<std::size_t>(count)] = fluid::storedrecord::of(0, frombits(b));
        fluid::formq(run.data(), count, qs, q2s);
        for (std::int32_t m = 0; m < count; ++m) {
            const float r = run[static_cast<std::size_t>(m)].length();
            const float q = fluid::qofdistanceextended(r);
            ASSERT_EQ(bits(qs[m]), bits(q)) << "r = " << r;
            ASSERT_EQ(bits(q2s[m]), bits(static_cast<float>(static_cast<real>(q) * q))) << "r = " << r;
        }
    }
    const fluid::storedrecord marked[3] = {fluid::storedrecord::of(0, 10.0f), {0, fluid::storedrecord::relaxedzero},
                                           fluid::storedrecord::of(0, 0.0f)};
    fluid::formq(marked, 3, qs, q2s);
    EXPECT_EQ(qs[0], fluid::qofdistanceextended(10.0f));
    EXPECT_EQ(qs[1], 1.0f);
    EXPECT_EQ(q2s[1], 1.0f);
    EXPECT_EQ(qs[2], 1.0f);
}

}  // namespace

// The search forms an accepted pair's distance and density sums in double
// precision where that gives the extended-precision bits (sim/pairarith.h).
// These tests hold the double-precision forms to the extended ones, bit for
// bit, on random operands, on operands built to land on and around float
// rounding midpoints, and on the offsets that the exactness test must
// catch.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "floatbits.h"
#include "sim/pairarith.h"

namespace {

using fluid::real;
using fluid::testing::bits;

// Out of line, so that nothing is folded at compile time.
__attribute__((noinline)) float extended(float v, double w) { return fluid::addweightextended(v, w); }
__attribute__((noinline)) float fast(float v, double w) { return fluid::addweight(v, w); }
__attribute__((noinline)) float near(float v, double w) { return fluid::addweightnear(v, w, static_cast<double>(v) + w); }

::testing::AssertionResult sameweight(float v, double w, float got) {
    const float want = extended(v, w);
    if (bits(want) == bits(got)) return ::testing::AssertionSuccess();
    char buf[200];
    std::snprintf(buf, sizeof buf, "v = %a, w = %a: extended %a, double path %a", static_cast<double>(v), w,
                  static_cast<double>(want), static_cast<double>(got));
    return ::testing::AssertionFailure() << buf;
}

// The sums the search makes: a density sum plus q^3 of a pair, q from the
// whole range of distances.
TEST(pairarith, weights_as_the_search_adds_them) {
    std::mt19937 gen(20261214);
    std::uniform_real_distribution<float> q(0.0f, 1.0f), sum(0.0f, 40.0f);
    std::uniform_int_distribution<int> scale(-30, 10);
    for (int n = 0; n < 6000000; ++n) {
        const float qq = q(gen);
        const float q2 = qq * qq;
        const double q3 = static_cast<double>(q2) * qq;
        const float v = n % 4 == 0 ? 0.0f : std::ldexp(sum(gen), scale(gen));
        ASSERT_TRUE(sameweight(v, q3, fast(v, q3)));
    }
}

// Sums steered onto float midpoints: v a float, w a double such that v + w
// lies on a midpoint m or within a few 64-bit ulps of it, with parts far
// below v's last bit that the first rounding must keep, lose or round to
// even.
TEST(pairarith, weights_on_and_around_midpoints) {
    std::mt19937_64 gen(7);
    std::uniform_int_distribution<std::uint32_t> mant(0, (1u << 23) - 1);
    std::uniform_int_distribution<int> expo(-100, 100), below(20, 75), sign(0, 1), small(0, 7);
    long inside = 0;
    for (int n = 0; n < 3000000; ++n) {
        const int e = expo(gen);
        const float lo = std::ldexp(static_cast<float>(mant(gen) | (1u << 23)), e - 23);
        const double m = static_cast<double>(lo) + std::ldexp(1.0, e - 24);  // midpoint above lo
        // v: a float at or below the midpoint, up to 2^10 floats away, or a
        // much smaller one.
        float v;
        if (sign(gen)) {
            v = lo;
            for (int k = small(gen); k > 0; --k) v = std::nextafter(v, 0.0f);
        } else {
            v = std::ldexp(static_cast<float>(mant(gen) | (1u << 23)), e - 23 - below(gen) / 3);
        }
        // w = m - v + tail, the tail a few units of 2^-j relative to m.
        const double tail = (sign(gen) ? 1.0 : -1.0) * static_cast<double>(small(gen)) * std::ldexp(1.0, e - below(gen));
        const double w = (m - static_cast<double>(v)) + tail;
        if (!(w >= 0)) continue;
        const double t = static_cast<double>(v) + w;
        ASSERT_TRUE(sameweight(v, w, fast(v, w)));
        if (fluid::nearfloatmidpoint(t)) {
            ++inside;
            ASSERT_TRUE(sameweight(v, w, near(v, w)));
        }
    }
    // Most of them must have reached the careful path.
    EXPECT_GT(inside, 1000000);
}

// Random operands over the whole range the search allows, bit patterns
// rather than values.
TEST(pairarith, weights_random_bit_patterns) {
    std::mt19937_64 gen(11);
    for (int n = 0; n < 4000000; ++n) {
        // v in [2^-126, 2^100) or zero, w in [2^-72, 1] or zero.
        const std::uint32_t vb = static_cast<std::uint32_t>(gen() % ((227u - 1u) << 23)) + (1u << 23);
        float v;
        std::memcpy(&v, &vb, sizeof v);
        const double w = std::ldexp(static_cast<double>(gen() >> 11) / 9007199254740992.0, -static_cast<int>(gen() % 72));
        if (n % 16 == 0) v = 0.0f;
        ASSERT_TRUE(sameweight(v, w, fast(v, w)));
    }
}

// The distance: where squaresexact passes, the double-precision distance is
// the model's; and it must fail for offsets nearly along an axis, where the
// sum loses bits.
__attribute__((noinline)) float distanceextended(float dx, float dy) {
    const real dd = static_cast<real>(dx) * dx + static_cast<real>(dy) * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(dd)));
}

// squaresexact's vector form (SSE2) must agree with the plain one.
bool passes(float dx, float dy) {
    const bool plain = fluid::squaresexact(dx, dy);
#if FLUID_SSE2
    const int lanes = _mm_movemask_ps(fluid::squaresexact(_mm_setr_ps(dx, dy, -dx, dy), _mm_setr_ps(dy, dx, -dy, -dx)));
    EXPECT_EQ(lanes, plain ? 15 : 0) << "dx = " << dx << ", dy = " << dy;
#endif
    return plain;
}

void checkdistance(float dx, float dy, long& passed) {
    if (!passes(dx, dy)) return;
    ++passed;
    const float want = distanceextended(dx, dy), got = fluid::distanceofsquares(dx, dy);
    ASSERT_EQ(bits(want), bits(got)) << "dx = " << dx << ", dy = " << dy;
}

// The distance from two positions, its differences formed in two lanes:
// distanceofsquares of the two float differences, for neighbours anywhere
// in the box, far from the origin and near it.
TEST(pairarith, distances_between_positions_are_those_of_the_offsets) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> place(0.0f, 1200.0f), off(-25.0f, 25.0f);
    std::uniform_int_distribution<int> scale(0, 20);
    for (int n = 0; n < 2000000; ++n) {
        const float ax = std::ldexp(place(gen), -scale(gen) / 2), ay = place(gen);
        const float bx = ax + off(gen), by = n % 16 == 0 ? ay : ay + std::ldexp(off(gen), -scale(gen));
        const float want = fluid::distanceofsquares(ax - bx, ay - by);
        ASSERT_EQ(bits(want), bits(fluid::distancebetween(ax, ay, bx, by)))
            << "a = " << ax << ", " << ay << ", b = " << bx << ", " << by;
    }
}

TEST(pairarith, distances_that_pass_are_exact) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> off(-25.0f, 25.0f);
    std::uniform_int_distribution<int> ratio(0, 9), expo(-149, 4);
    long passed = 0;
    for (int n = 0; n < 4000000; ++n) {
        const float dx = off(gen);
        // Offsets of every ratio, from equal to 2^-9 and below, and tiny ones.
        float dy = std::ldexp(off(gen), -ratio(gen));
        if (n % 8 == 0) dy = std::ldexp(1.0f + off(gen) / 32.0f, expo(gen));
        if (n % 64 == 0) dy = 0.0f;
        checkdistance(dx, dy, passed);
        checkdistance(dy, dx, passed);
    }
    EXPECT_GT(passed, 4000000);
}

// Pairs along an axis, where the extended sum keeps a tail of dy^2 that the
// double one rounds away, must fail the test.
TEST(pairarith, distances_along_an_axis_fail_the_test) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> off(1.0f, 25.0f), part(0.01f, 0.99f);
    for (int n = 0; n < 1000000; ++n) {
        // |dy| / |dx| below 2^-7.
        const float dx = off(gen), dy = dx * std::ldexp(part(gen), -7 - n % 20);
        ASSERT_FALSE(passes(dx, dy)) << "dx = " << dx << ", dy = " << dy;
        ASSERT_FALSE(passes(dy, dx)) << "dx = " << dx << ", dy = " << dy;
    }
}

// distancechecked, on the pairs squaresexact turns away and on all others:
// wherever it answers, its distance is the model's; it answers for nearly
// all; and among the pairs it declines are ones whose squared distance
// really does round differently in double precision, so the check is not
// idle.
TEST(pairarith, checked_distances_are_the_models) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> off(-25.0f, 25.0f), part(0.01f, 0.99f);
    long answered = 0, declined = 0, differing = 0;
    const long pairs = 4000000;
    for (long n = 0; n < pairs; ++n) {
        const float dx = off(gen);
        // Half of them nearly along an axis, the rest of any direction.
        const float dy = n % 2 == 0 ? dx * std::ldexp(part(gen), -7 - static_cast<int>(n / 2 % 20)) : off(gen);
        const float want = distanceextended(dx, dy);
        // The squared distance as the model hands it to sqrt, and in double
        // precision.
        const double model = static_cast<double>(static_cast<real>(dx) * dx + static_cast<real>(dy) * dy);
        const double sum = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
        float got = -1.0f;
        if (fluid::distancechecked(dx, dy, got)) {
            ++answered;
            ASSERT_EQ(model, sum) << "dx = " << dx << ", dy = " << dy;
            ASSERT_EQ(bits(want), bits(got)) << "dx = " << dx << ", dy = " << dy;
        } else {
            ++declined;
            EXPECT_EQ(got, -1.0f) << "a declined pair leaves r alone";
            if (model != sum) ++differing;
        }
    }
    EXPECT_GT(answered, pairs - pairs / 1000);
    EXPECT_GT(differing, 0) << declined << " declined";
}

}  // namespace

// The model's extended precision in plain C++ (arith/extended_portable.h)
// against the x87 unit, operation by operation, to the bit: sums,
// differences, products, quotients, comparisons and the roundings to float
// and to double, on boundary values (halfway cases, subnormals of every
// format, infinities, NaNs, the largest and least exponents) and on millions
// of random operands. Both forms are compiled into this one test wherever
// long double is the x87 format, whichever of them the simulation uses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arith/extended_portable.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define FLUID_TEST_HAS_X87 1
#else
#define FLUID_TEST_HAS_X87 0
#endif

namespace {

using fluid::portablereal;

// The value's 80 bits, as the x87 unit stores it.
struct bits80 {
    std::uint16_t signexponent;
    std::uint64_t significand;
    bool operator==(const bits80& o) const { return signexponent == o.signexponent && significand == o.significand; }
};

// Helpers marked maybe_unused serve only the comparisons with the x87 unit,
// which are not compiled where long double is another format.
[[maybe_unused]] std::string show(const bits80& b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04x:%016llx", b.signexponent, static_cast<unsigned long long>(b.significand));
    return buf;
}

[[maybe_unused]] bits80 bitsof(const portablereal& v) { return {v.signexponent(), v.significand()}; }

[[maybe_unused]] std::uint32_t fbits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::uint64_t dbits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double dfrom(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// Doubles at the edges: zeros, ones and their neighbours, the float and
// double limits (least subnormal, least normal, largest), halfway cases of
// the roundings to float and to double, infinities and NaNs of both signs
// and several payloads.
[[maybe_unused]] std::vector<double> boundarydoubles() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0,
                             1.0,
                             2.0,
                             3.0,
                             0.5,
                             0.1,
                             1.0 / 3.0,
                             12.5,
                             25.0,
                             625.0,
                             0.035,
                             1.0 + 0x1p-52,
                             1.0 - 0x1p-53,
                             1.0 + 0x1p-24,                // halfway between two floats
                             1.0 + 0x1p-23 + 0x1p-24,      // halfway, odd below
                             1.0 + 0x1p-24 + 0x1p-52,      // just above halfway
                             static_cast<double>(FLT_MAX),
                             static_cast<double>(FLT_MAX) + 0x1p103,  // halfway to 2^128
                             static_cast<double>(FLT_MIN),
                             static_cast<double>(FLT_TRUE_MIN),
                             0x1p-150,                      // half the least float subnormal
                             0x1.8p-150,
                             0x1p-127 + 0x1p-150,           // halfway between two subnormal floats
                             DBL_MAX,
                             DBL_MIN,
                             DBL_TRUE_MIN,
                             0x1p-1023 + 0x1p-1074,
                             0x1p1000,
                             0x1p-1000,
                             16777216.0,
                             16777217.0,
                             9007199254740993.0,
                             2147483648.0,
                             inf,
                             std::numeric_limits<double>::quiet_NaN(),
                             dfrom(0x7ff8000000000001u),
                             dfrom(0x7ffc00000000abcdu),
                             dfrom(0x7ff0000000000001u)};  // signalling
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        v.push_back(-v[i]);
        if (std::isfinite(v[i]) && v[i] != 0) {
            v.push_back(std::nextafter(v[i], 0.0));
            v.push_back(std::nextafter(v[i], inf));
        }
    }
    return v;
}

#if FLUID_TEST_HAS_X87

bits80 bitsof(long double v) {
    bits80 b{};
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.signexponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return b;
}

// One value in both forms, made by the same operations.
struct pair {
    long double x;
    portablereal p;
};

pair of(double d) { return {static_cast<long double>(d), portablereal(d)}; }
pair of(float f) { return {static_cast<long double>(f), portablereal(f)}; }

// Out of line and through memory, so that the compiler folds nothing.
__attribute__((noinline)) long double xadd(long double a, long double b) { return a + b; }
__attribute__((noinline)) long double xsub(long double a, long double b) { return a - b; }
__attribute__((noinline)) long double xmul(long double a, long double b) { return a * b; }
__attribute__((noinline)) long double xdiv(long double a, long double b) { return a / b; }
__attribute__((noinline)) float xfloat(long double a) { return static_cast<float>(a); }
__attribute__((noinline)) double xdouble(long double a) { return static_cast<double>(a); }

// Every operation on a and b in both forms; the first difference fails.
::testing::AssertionResult agree(const pair& a, const pair& b) {
    const auto fail = [&](const char* what, const std::string& x, const std::string& p) {
        return ::testing::AssertionFailure() << what << " of " << show(bitsof(a.x)) << " and " << show(bitsof(b.x))
                                             << ": x87 " << x << ", portable " << p;
    };
    const struct {
        const char* name;
        long double x;
        portablereal p;
    } ops[] = {{"sum", xadd(a.x, b.x), a.p + b.p},
               {"difference", xsub(a.x, b.x), a.p - b.p},
               {"product", xmul(a.x, b.x), a.p * b.p},
               {"quotient", xdiv(a.x, b.x), a.p / b.p},
               {"negation", -a.x, -a.p}};
    for (const auto& op : ops) {
        if (!(bitsof(op.x) == bitsof(op.p))) return fail(op.name, show(bitsof(op.x)), show(bitsof(op.p)));
        const float fx = xfloat(op.x), fp = static_cast<float>(op.p);
        if (fbits(fx) != fbits(fp)) return fail(op.name, "float " + std::to_string(fbits(fx)), std::to_string(fbits(fp)));
        const double dx = xdouble(op.x), dp = static_cast<double>(op.p);
        if (dbits(dx) != dbits(dp)) return fail(op.name, "double " + std::to_string(dbits(dx)), std::to_string(dbits(dp)));
    }
    const bool cx[] = {a.x < b.x, a.x > b.x, a.x <= b.x, a.x >= b.x, a.x == b.x, a.x != b.x};
    const bool cp[] = {a.p < b.p, a.p > b.p, a.p <= b.p, a.p >= b.p, a.p == b.p, a.p != b.p};
    for (int i = 0; i < 6; ++i)
        if (cx[i] != cp[i]) return fail("comparison", std::to_string(i) + ":" + std::to_string(cx[i]), std::to_string(cp[i]));
    return ::testing::AssertionSuccess();
}

// The boundary doubles and values beyond double: 64-bit significands (sums
// of a double and a small part), halfway cases of the 64-bit rounding,
// exponents up to the format's largest and down through its subnormals.
std::vector<pair> boundarypool() {
    std::vector<pair> v;
    for (const double d : boundarydoubles()) v.push_back(of(d));
    const double parts[] = {1.0, 1.5, 0.75, 1.0 / 3.0, 25.0, 0.035};
    for (const double d : parts) {
        for (const double e : {0x1p-63, 0x1p-64, 0x1.8p-64, 0x1p-65, -0x1p-64, 0x1p-70}) {
            const pair a = of(d), b = of(d * e);
            v.push_back({xadd(a.x, b.x), a.p + b.p});
        }
    }
    // Huge and tiny: squares of squares, up past the largest exponent and
    // down through the subnormals to zero.
    for (const double start : {0x1.fffffffffffffp1000, 0x1.fp1023, 0x1p-1000, 0x1p-1025, 0x1.6p-1025, 0x1.8p-1027,
                               0x1.8p-1074, 3.0}) {
        pair a = of(start);
        for (int n = 0; n < 6; ++n) {
            a = {xmul(a.x, a.x), a.p * a.p};
            v.push_back(a);
            v.push_back({xmul(a.x, static_cast<long double>(0.75)), a.p * portablereal(0.75)});
        }
    }
    return v;
}

TEST(extended, construction_agrees_on_every_float_class) {
    for (const double d : boundarydoubles()) {
        EXPECT_EQ(bitsof(static_cast<long double>(d)), bitsof(portablereal(d))) << d;
        const float f = static_cast<float>(d);
        EXPECT_EQ(bitsof(static_cast<long double>(f)), bitsof(portablereal(f))) << f;
    }
    for (const int i : {0, 1, -1, 7, 1000, -2147483647 - 1, 2147483647})
        EXPECT_EQ(bitsof(static_cast<long double>(i)), bitsof(portablereal(i))) << i;
    // A signalling float NaN comes in quietened.
    float snan;
    const std::uint32_t sbits = 0x7f800001u;
    std::memcpy(&snan, &sbits, sizeof snan);
    EXPECT_EQ(bitsof(static_cast<long double>(snan)), bitsof(portablereal(snan)));
}

TEST(extended, boundary_operands) {
    const std::vector<pair> v = boundarypool();
    // The pool reaches the format's subnormals (biased exponent 0) and its
    // largest exponents.
    int subnormal = 0, huge = 0;
    for (const pair& a : v) {
        const std::uint16_t e = bitsof(a.x).signexponent & 0x7fff;
        if (e == 0 && bitsof(a.x).significand != 0) ++subnormal;
        if (e > 16300 && e != 0x7fff) ++huge;
    }
    EXPECT_GT(subnormal, 2);
    EXPECT_GT(huge, 2);
    for (const pair& a : v) {
        ASSERT_EQ(bitsof(a.x), bitsof(a.p)) << "operand";
        for (const pair& b : v) ASSERT_TRUE(agree(a, b));
    }
}

// Random significands (all 64 bits) and exponents: moderate ones, where the
// model's values live, and the whole range. Sums and differences of
// operands with close exponents exercise cancellation; products and
// quotients land on every rounding case.
TEST(extended, random_operands) {
    std::mt19937_64 gen(10);
    std::uniform_int_distribution<int> narrow(-40, 40), wide(-1100, 1100), pick(0, 9);
    const auto draw = [&](int e) {
        // A double with a random significand, plus a part 2^-53 below it:
        // their sum has a random 64-bit significand.
        const double hi = std::ldexp(1.0 + static_cast<double>(gen() >> 12) * 0x1p-52, e);
        const double lo = std::ldexp(static_cast<double>(gen() >> 53), e - 63);
        pair a = of(hi), b = of(gen() & 1 ? lo : -lo);
        pair s{xadd(a.x, b.x), a.p + b.p};
        if (gen() & 1) s = {-s.x, -s.p};
        return s;
    };
    for (int n = 0; n < 1500000; ++n) {
        const int e = pick(gen) == 0 ? wide(gen) : narrow(gen);
        const pair a = draw(e);
        const int k = pick(gen);
        const pair b = draw(k < 3 ? e + k - 1 : k < 8 ? narrow(gen) : wide(gen));
        ASSERT_EQ(bitsof(a.x), bitsof(a.p));
        ASSERT_TRUE(agree(a, b));
    }
}

// Floats, as the model's operands are: sums, products and quotients of
// floats and their roundings back, on random floats of every exponent.
TEST(extended, random_floats) {
    std::mt19937 gen(11);
    const auto any = [&]() {
        std::uint32_t u = static_cast<std::uint32_t>(gen());
        if ((u & 0x7f800000u) == 0x7f800000u && (gen() & 15) != 0) u &= 0xbfffffffu;  // few NaNs and infinities
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    };
    for (int n = 0; n < 2000000; ++n) {
        const pair a = of(any()), b = of(any());
        ASSERT_TRUE(agree(a, b));
        // One step further: an extended result with a float.
        const pair c = {xmul(a.x, b.x), a.p * b.p}, d = of(any());
        ASSERT_TRUE(agree(c, d));
    }
}

#else

TEST(extended, needs_the_x87_unit_to_compare) { GTEST_SKIP() << "long double is not the x87 format here"; }

#endif

// Exact results that hold on any processor: the portable form on its own.
TEST(extended, known_values) {
    const portablereal one = 1.0;
    EXPECT_EQ(static_cast<double>((one + 0x1p-63) - one), 0x1p-63);
    EXPECT_EQ(static_cast<double>((one + 0x1p-64) - one), 0.0);                      // a tie, to even
    EXPECT_EQ(static_cast<double>((one + 0x1.8p-64) - one), 0x1p-63);                // above the tie
    EXPECT_EQ(static_cast<float>(portablereal(1.0) / 3.0), 1.0f / 3.0f);
    EXPECT_EQ(static_cast<double>(portablereal(1e300) * 1e300 / 1e300), 1e300);      // beyond double, and back
    EXPECT_EQ(static_cast<double>(portablereal(1e300) * 1e300 * 1e300 * 1e300), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(static_cast<double>(portablereal(std::numeric_limits<double>::infinity()) - portablereal(std::numeric_limits<double>::infinity()))));
    EXPECT_EQ(dbits(static_cast<double>(portablereal(0.0) * -1.0)), dbits(-0.0));
    EXPECT_EQ(static_cast<float>(portablereal(0x1p-150)), 0.0f);                      // half the least subnormal: even
    EXPECT_EQ(static_cast<float>(portablereal(0x1.0000000000001p-150)), FLT_TRUE_MIN);
}

}  // namespace

// The numeric helpers: conversions defined for every value.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "arith/numeric.h"

namespace fluid::testing {
namespace {

// The fraction is dropped before the range is judged, so 2147483647.9 still fits as 2147483647.
// From 2147483648.0 up, below the range, and for NaN and both infinities the answer is INT32_MIN,
// where a plain C++ cast would be undefined.
TEST(numeric, truncint_defined_for_every_double) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double v;
        std::int32_t want;
    } cases[] = {{-1.6, -1},        {-0.4, 0},           {79.99, 79},          {2147483647.9, 2147483647},
                 {-2147483648.9, INT32_MIN}, {2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN}, {nan, INT32_MIN},
                 {inf, INT32_MIN},  {-inf, INT32_MIN},   {-0.0, 0}};
    for (const auto& c : cases) EXPECT_EQ(truncint(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace fluid::testing

// Numbers as text: the C library's formatting, except where C libraries
// disagree (the sign of a NaN), written the same everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arith/numbertext.h"

namespace fluid::testing {
namespace {

TEST(numbertext, formats_and_special_values) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* format;
        double value;
        const char* want;
    } cases[] = {
        {"%#.9g", 3.375, "3.37500000"},
        {"%#.9g", -0.0, "-0.00000000"},
        {"%#.9g", 1e-45, "1.00000000e-45"},
        {"%a", 1.0, "0x1p+0"},
        {"%a", -0.0, "-0x0p+0"},
        {"%a", static_cast<double>(0x1.fffffep+127f), "0x1.fffffep+127"},
        {"%a", 0x1p-149, "0x1p-149"},
        // A NaN's sign is written (x86's default NaN, from 0/0, has it set).
        {"%#.9g", std::copysign(nan, -1.0), "-nan"},
        {"%#.9g", std::copysign(nan, 1.0), "nan"},
        {"%a", std::copysign(nan, -1.0), "-nan"},
        {"%a", inf, "inf"},
        {"%#.9g", -inf, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbertext(c.format, c.value), c.want) << c.format << " of " << c.want;
}

}  // namespace
}  // namespace fluid::testing

// The model's parameters as stored.
#include <gtest/gtest.h>

#include "sim/params.h"
#include "sim/records.h"

namespace fluid::testing {
namespace {

TEST(params, stored_single_precision_values) {
    EXPECT_EQ(static_cast<double>(gravity), 0.03500000014901161);
    EXPECT_EQ(static_cast<double>(k), 0.019999999552965164);
    // 10 k is a tie between two floats; the even one is one ulp below the
    // float nearest 0.2.
    EXPECT_EQ(static_cast<double>(k_near), 0.19999998807907104);
    EXPECT_NE(k_near, 0.2f);
    EXPECT_EQ(h, 25.0f);
    EXPECT_EQ(h2, 625.0f);
    EXPECT_EQ(cellcount, 4617);
    EXPECT_EQ(cellindex(gridw, gridh), 4616);
}

TEST(params, real_has_a_64_bit_significand) {
    // 1 + 2^-63 is representable only with a 64-bit significand; 2^-64 more
    // is a tie that goes to the even neighbour, 1.
    const real one = 1.0;
    EXPECT_EQ(static_cast<double>((one + 0x1p-63) - one), 0x1p-63);
    EXPECT_EQ(static_cast<double>((one + 0x1p-64) - one), 0.0);
}

}  // namespace
}  // namespace fluid::testing

// The random-number service.
#include <gtest/gtest.h>

#include "sim/random.h"

namespace fluid::testing {
namespace {

TEST(random, range_lies_between_its_bounds_in_either_order) {
    random rng;
    for (int i = 0; i < 10000; ++i) {
        // The lower bound is an allowed result and the upper is not, even when the larger one is
        // passed first.
        const double a = rng.range(-50, 50), b = rng.range(700, 0);
        ASSERT_GE(a, -50.0);
        ASSERT_LT(a, 50.0);
        ASSERT_GE(b, 0.0);
        ASSERT_LT(b, 700.0);
    }
}

}  // namespace
}  // namespace fluid::testing

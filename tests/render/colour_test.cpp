/*
 * Checks how a particle's density and velocity become red, green and blue. Each row fills in a
 * point through particle(), and the colour is compared by exact equality, so even a last-bit
 * change in the arithmetic fails.
 */
#include "render/colour.h"

#include <gtest/gtest.h>

namespace {

using fluid::point;
using fluid::pointcolour;

point particle(float rho, float vx, float vy) {
    point p;
    p.rho = rho;
    p.vx = vx;
    p.vy = vy;
    return p;
}

// Red is 0.3 plus a tenth of the density: 10 gives 1.3. Green is 0.3 plus twenty times the
// vertical speed: 0.035 gives 1. Blue is twenty times the horizontal speed: 0.05 gives 1 and -2
// gives 40.
TEST(colour, FromDensityAndSpeedsInSinglePrecisionUnclamped) {
    struct row {
        const char* what;
        float rho, vx, vy;
        float red, green, blue;
    };
    const row rows[] = {
        {"alone at rest", 0, 0, 0, 0.3f, 0.3f, 0.0f},
        {"dense: red past 1, not reduced", 10, 0, 0, 0x1.4ccccc0p+0f, 0.3f, 0.0f},
        {"fast right", 0, 0.05f, 0, 0.3f, 0.3f, 1.0f},
        {"fast left: the sign does not show", 0, -0.05f, 0, 0.3f, 0.3f, 1.0f},
        {"falling", 0, 0, 0.035f, 0.3f, 0x1.0000000p+0f, 0.0f},
        {"rising", 0, 0, -0.035f, 0.3f, 0x1.0000000p+0f, 0.0f},
        {"very fast: blue far past 1", 0, -2.0f, 0, 0.3f, 0.3f, 40.0f},
        // Densities where forming the sum in double and rounding once would
        // differ in the last bit from rounding the product first.
        {"rounding 1", 0x1.9cc458p+0f, 0, 0, 0x1.d84e8cp-2f, 0.3f, 0.0f},
        {"rounding 2", 0x1.87c938p+1f, 0, 0, 0x1.36507cp-1f, 0.3f, 0.0f},
        {"rounding 3", 0x1.151246p+3f, 0, 0, 0x1.2a7504p+0f, 0.3f, 0.0f},
    };
    for (const row& r : rows) {
        const auto c = pointcolour(particle(r.rho, r.vx, r.vy));
        EXPECT_EQ(c.red, r.red) << r.what;
        EXPECT_EQ(c.green, r.green) << r.what;
        EXPECT_EQ(c.blue, r.blue) << r.what;
    }
}

}  // namespace

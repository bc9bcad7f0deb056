// The fixed numbers of the fluid model and its grid. Lengths are window
// pixels, times are steps.
#pragma once

#include <cstdint>

#include "arith/extended.h"

namespace fluid {

inline constexpr float gravity = 0.035f;    // pixels per step per step
inline constexpr float dt = 1.0f;           // step factor of the integration
inline constexpr float radius = 20.0f;      // pixels; k and h derive from it
inline constexpr float rest_density = 10.0f;
inline constexpr std::int32_t gridw = 80;   // last grid column: 81 columns
inline constexpr std::int32_t gridh = 56;   // last grid row: 57 rows
// The box: its soft walls at x = 0 and boxright, y = 0 and boxbottom, in
// pixels. Smaller than the window (1024 x 768), leaving strips where
// overshooting particles stay visible.
inline constexpr float boxright = 1000.0f;
inline constexpr float boxbottom = 700.0f;

// Derived once from `radius`. Each is a single-precision quotient or product
// rounded once to nearest-even, which constant evaluation does exactly: k is
// the float nearest 0.02, and 10 * k lies halfway between two floats and goes
// to the even one, one ulp below the float nearest 0.2.
inline constexpr float k = radius / 1000.0f;        // pressure stiffness
inline constexpr float k_near = k * 10.0f;          // near-pressure stiffness
inline constexpr float h = radius * 1.25f;          // interaction radius, pixels
inline constexpr float h2 = h * h;                  // its square

inline constexpr std::int32_t cellcount = (gridw + 1) * (gridh + 1);  // 4617

// Side of a grid cell in pixels: half of h, so a neighbour is never more than
// one cell away. A constant of its own, not derived from h.
inline constexpr float cellsize = 12.5f;

}  // namespace fluid

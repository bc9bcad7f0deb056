// How a particle looks, in the window and in pictures: a square of a fixed
// side, red from its density, green from its vertical speed, blue from its
// horizontal speed.
#pragma once

#include <cmath>

#include "sim/records.h"

namespace fluid {

// The side of a particle's square, in window pixels.
inline constexpr float pointsize = 5.0f;

struct colour {
    float red, green, blue;
};

// Single-precision throughout: each product is rounded before the base is
// added. Nothing is clamped here; OpenGL clamps each component to [0, 1], so
// red saturates near rho = 7, green near |vy| = 0.035, blue near |vx| = 0.05.
inline colour pointcolour(const point& p) {
    const float rhoterm = 0.1f * p.rho;
    const float vyterm = 20.0f * std::fabs(p.vy);
    const float vxterm = 20.0f * std::fabs(p.vx);
    return colour{0.3f + rhoterm, 0.3f + vyterm, vxterm};
}

// The obstacles' grey: its red is below any particle's (0.3 at least).
inline constexpr colour obstaclecolour{0.25f, 0.25f, 0.25f};

}  // namespace fluid

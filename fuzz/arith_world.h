// One simulation for arith_fuzz, compiled once per arithmetic with the
// namespace renamed (-Dfluid=fluidx87, -Dfluid=fluidportable), so that the
// x87 and the portable builds of the simulation live side by side in one
// process. Only plain types cross between them.
#pragma once

#include <cstdint>
#include <string>

// One frame's input.
struct arithframe {
    int px = 0, py = 0;
    bool left = false, right = false, a = false, space = false;
};

namespace fluid {
// Starts again: a new world, input and generator.
void arithreset();
// Sets the parameters, in the order of the parameter table (sim/parameters.h).
void arithparams(const float* values);
// Adds a particle at (x, y) with displacement fy.
void arithadd(float x, float y, float fy);
// Adds an obstacle (refused ones are left out): a wall, or a disc of radius
// `size` at (x0, y0).
void arithobstacle(float x0, float y0, float x1, float y1, float size, bool disc);
// One frame as the programs run it (pouring while A is down, below `cap`
// particles, then the step); returns the report's lines.
std::string arithrun(const arithframe& f, std::int32_t cap);
// Every particle's bytes, in index order.
std::string arithstate();
}  // namespace fluid

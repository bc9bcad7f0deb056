// The particles the user adds: the start scene's one particle, and the
// pouring while A is held.
#pragma once

#include <cstdint>

#include "sim/input.h"
#include "sim/random.h"
#include "sim/world.h"

namespace fluid {

// Particles poured per frame while A is held.
inline constexpr int pourcount = 6;

// The program's starting scene, added to the particles `w` has (none when
// the program starts): one particle at a random place in the left part of
// the box, y drawn in [0, 700), then x in [0, 400).
void startscene(world& w, random& rng);

// `cols` x `rows` particles at rest, `gap` pixels apart, the first at
// (x, y), row by row: each position formed in double precision, then
// rounded to single.
void block(world& w, double x, double y, std::int32_t cols, std::int32_t rows, double gap);

// The program's start again, for a restart: `w` as made (no particles) but
// with the parameters and the obstacles it had (a restart starts the scene
// again, not the settings nor the box), the
// generator back at its seed, then the start scene, so that what follows is
// what follows a fresh start. How the steps run is no part of the world
// (stepcontext): the same context steps the world restarted.
void restart(world& w, random& rng);

// The world as the program makes it before any scene, for a change of
// scene: no particles, no obstacles, no sources, every parameter at its
// default, the generator back at its seed. Unlike a restart it makes no
// particle: the scene's own lines follow.
void reset(world& w, random& rng);

// Six particles within 50 pixels of the pointer, each with a downward kick
// of one pixel for its first step.
void pour(world& w, input& in, random& rng);

}  // namespace fluid

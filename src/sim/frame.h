// Start-up of the particle state and one frame of the loop, minus drawing.
#pragma once

#include "platform/console.h"
#include "platform/input.h"
#include "platform/random.h"

namespace fluid {

// Particles poured per frame while A is held.
inline constexpr int pourcount = 6;

// The program's starting scene: the cells and one particle at a random place
// in the left part of the box.
void startscene(platform::random& rng);

// The start scene's particle, added to the particles there are: y drawn in
// [0, 700), then x in [0, 400).
void addfirstparticle(platform::random& rng);

// Six particles within 50 pixels of the pointer, each with a downward kick
// of one pixel for its first step.
void pour(platform::input& in, platform::random& rng);

// One frame: the Escape query, pouring while A is held, then step. Returns
// false, having done nothing else, when Escape was hit.
bool runframe(platform::input& in, platform::console& out, platform::random& rng);

}  // namespace fluid

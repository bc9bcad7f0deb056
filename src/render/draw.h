// One frame of the picture.
#pragma once

#include "platform/window.h"

namespace fluid {

// Clears the window, draws every live particle as a 5-pixel square in its
// colour, in index order so later particles cover earlier ones, and presents
// the frame at its slot.
int drawpoints(platform::window& w);

}  // namespace fluid

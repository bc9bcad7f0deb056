// The colour map of the coloured views (views.h): 256 colours from dark
// blue through green to yellow, lightness rising evenly.
#pragma once

#include <cstdint>

namespace fluid {

// Entry `index` (clamped to 0 .. 255): red, green, blue.
const std::uint8_t* mapcolour(int index);

}  // namespace fluid

// The window's client area in pixels, which the model's coordinates map to
// one to one: the window, its projection and the pictures drawn in memory
// all take it from here.
#pragma once

namespace fluid::platform {

inline constexpr int windowwidth = 1024;
inline constexpr int windowheight = 768;

}  // namespace fluid::platform

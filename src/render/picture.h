// The window's frame drawn without OpenGL: the particles as the window shows
// them, in memory, and written to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windowsize.h"
#include "render/obstacles.h"
#include "sim/world.h"

namespace fluid {

// A frame of the window: rows from the top, three bytes (red, green, blue)
// a pixel.
struct picture {
    static constexpr int width = platform::windowwidth;  // pixels
    static constexpr int height = platform::windowheight;
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3);
};

// One colour component as the framebuffer stores it: clamped to [0, 1] and
// converted to 8 bits.
std::uint8_t colourbyte(float component);

// Where the window's OpenGL puts a particle's square of side 5: its first
// column and its first row (window rows, counted from the bottom), before
// clipping to the window; the square covers those and the next four. False
// for a position that cannot be drawn (far off the window, not a number).
bool squareat(const point& p, long& column, long& row);

// Draws every live particle of `w` onto black, as drawpoints does in the
// window.
void drawpicture(const world& w, picture& to);

// The same pixels as drawpicture, as the window's framebuffer holds them:
// rows from the bottom, a 32-bit word a pixel, 0xAARRGGBB with alpha 255
// (the layout of 32-bit BGRA texels and of Mesa's 24-bit windows). `shapes`
// keeps the obstacles' pixels from call to call.
void drawwindowpixels(const world& w, obstaclepixels& shapes, std::vector<std::uint32_t>& to);

// The obstacles of `w` onto `to`, in their grey (render/obstacles.h).
void drawobstaclesof(const world& w, picture& to);

// Writes `pic` as an 8-bit RGB PNG to `path`, by way of a temporary file in
// the same folder that is renamed into place, so that `path` never holds a
// part-written picture. On failure returns false and says why in `why`.
bool writepng(const picture& pic, const std::string& path, std::string& why);

}  // namespace fluid

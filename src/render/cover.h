// A rectangle of the window that something opaque covers once the fluid is
// drawn (the panel), and window pixels in framebuffer pixels.
#pragma once

#include <cmath>

namespace fluid {

// Window pixels from the top-left corner, [x0, x1) across and [y0, y1) down.
struct cover {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Framebuffer pixels for `windowpixels` window pixels at `pixelscale`.
inline int framebufferpixels(int windowpixels, float pixelscale) {
    return static_cast<int>(std::lround(static_cast<float>(windowpixels) * pixelscale));
}

}  // namespace fluid

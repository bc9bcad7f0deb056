/*
 * Turns obstacle shapes into a list of pixel indices. The pixels in a shape's bounding box are
 * tested by their centres against its radius; the lists of a set's shapes are then merged and kept
 * until the shapes change.
 */
#include "render/obstacles.h"

#include <algorithm>
#include <cmath>

#include "render/picture.h"

namespace fluid {

void shapepixels(const obstacle& o, std::vector<std::int32_t>& to) {
    const double r = o.r;
    // Pixel centres lie at half units, so 10.2 gives floor(9.7) = 9, at most one pixel early.
    const auto first = [](double v) { return static_cast<int>(std::max(0.0, std::floor(v - 0.5))); };
    const int c0 = first(std::min(o.x0, o.x1) - r), r0 = first(std::min(o.y0, o.y1) - r);
    const int c1 = std::min(picture::width - 1, static_cast<int>(std::ceil(std::max(o.x0, o.x1) + r)));
    const int r1 = std::min(picture::height - 1, static_cast<int>(std::ceil(std::max(o.y0, o.y1) + r)));
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            if (nearestcore(o, col + 0.5, row + 0.5).d2 <= r * r) to.push_back(row * picture::width + col);
}

// The reference is to the kept list, which a later call with other shapes rewrites.
const std::vector<std::int32_t>& obstaclepixels::of(const obstacleset& set, bool* changed) {
    const bool same = set.shapes() == shapes_;
    if (changed != nullptr) *changed = !same;
    if (same) return pixels_;
    shapes_ = set.shapes();
    pixels_.clear();
    for (const obstacle& o : set.shapes()) shapepixels(o, pixels_);
    // std::unique drops only neighbouring repeats, so overlapping shapes need the sort first.
    std::sort(pixels_.begin(), pixels_.end());
    pixels_.erase(std::unique(pixels_.begin(), pixels_.end()), pixels_.end());
    return pixels_;
}

}  // namespace fluid

/*
 * Keeps walls and discs as one kind of shape, a core segment with a radius around it, and indexes
 * them by square bins of the window. A checked shape is appended to shapes_, file derives its box
 * and enters its index in the bins, and flatten packs the bins into one array and works out how
 * far each bin is from the nearest box. flatten reads what file wrote, so a change to shapes_ must
 * refile before it flattens.
 */
#include "sim/obstacles.h"

#include <algorithm>
#include <cmath>

namespace fluid {

namespace {

bool inwindow(float x, float y) { return x >= 0 && x <= obstaclexmax && y >= 0 && y <= obstacleymax; }

// The bin column or row of a coordinate, the edge's beyond the window.
std::int32_t binof(double v, std::int32_t last) {
    // The negated test sends a NaN to bin 0 along with the negatives.
    if (!(v >= 0)) return 0;
    const double b = v / obstacleset::binside;
    // Compared before the cast, so a value too large for int32 never reaches it.
    return b >= last ? last : static_cast<std::int32_t>(b);
}

}  // namespace

corepoint nearestcore(const obstacle& o, double x, double y) {
    const double ux = static_cast<double>(o.x1) - o.x0, uy = static_cast<double>(o.y1) - o.y0;
    const double wx = x - o.x0, wy = y - o.y0;
    const double l2 = ux * ux + uy * uy;
    double t = 0;
    // For a core from (0, 0) to (10, 0) and the point (13, 4), 130 / 100 is clamped to 1, so the
    // nearest point is (10, 0) and d2 is 9 + 16 = 25. A disc has l2 = 0 and keeps t = 0, which
    // avoids a division by zero.
    if (l2 > 0) t = std::clamp((wx * ux + wy * uy) / l2, 0.0, 1.0);
    corepoint c;
    c.x = o.x0 + t * ux;
    c.y = o.y0 + t * uy;
    const double dx = x - c.x, dy = y - c.y;
    c.d2 = dx * dx + dy * dy;
    return c;
}

bool touches(const obstacle& o, float x, float y) {
    const double r = o.r;
    return nearestcore(o, x, y).d2 <= r * r;
}

obstaclestatus checkwall(float x0, float y0, float x1, float y1, float thickness) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(thickness))
        return obstaclestatus::notfinite;
    if (!inwindow(x0, y0) || !inwindow(x1, y1)) return obstaclestatus::outside;
    if (!(thickness >= thicknessmin && thickness <= thicknessmax)) return obstaclestatus::thickness;
    return obstaclestatus::ok;
}

obstaclestatus checkdisc(float x, float y, float discr) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(discr)) return obstaclestatus::notfinite;
    if (!inwindow(x, y)) return obstaclestatus::outside;
    if (!(discr >= discradiusmin && discr <= discradiusmax)) return obstaclestatus::discradius;
    return obstaclestatus::ok;
}

obstaclestatus obstacleset::addwall(float x0, float y0, float x1, float y1, float thickness) {
    const obstaclestatus s = checkwall(x0, y0, x1, y1, thickness);
    if (s != obstaclestatus::ok) return s;
    // Half of a float is exact (the thickness is at least 1, far from the
    // subnormals).
    return add(obstacle{x0, y0, x1, y1, thickness / 2});
}

obstaclestatus obstacleset::adddisc(float x, float y, float discr) {
    const obstaclestatus s = checkdisc(x, y, discr);
    if (s != obstaclestatus::ok) return s;
    // Both ends coincide, so the core is a point, and the radius goes in whole where a wall's
    // thickness is halved.
    return add(obstacle{x, y, x, y, discr});
}

obstaclestatus obstacleset::add(const obstacle& o) {
    // The bins store 16-bit indices, so maxobstacles must not exceed 65536.
    if (shapes_.size() >= maxobstacles) return obstaclestatus::full;
    shapes_.push_back(o);
    file(shapes_.size() - 1);
    flatten();
    return obstaclestatus::ok;
}

void obstacleset::file(std::size_t index) {
    const obstacle& o = shapes_[index];
    const double r = o.r;
    shapebox b;
    b.x0 = std::min(o.x0, o.x1) - r;
    b.y0 = std::min(o.y0, o.y1) - r;
    b.x1 = std::max(o.x0, o.x1) + r;
    b.y1 = std::max(o.y0, o.y1) + r;
    b.ux = static_cast<double>(o.x1) - o.x0;
    b.uy = static_cast<double>(o.y1) - o.y0;
    b.l2 = b.ux * b.ux + b.uy * b.uy;
    b.length = std::sqrt(b.l2);
    b.rr = r * r;
    b.rrl2 = b.rr * b.l2;
    boxes_.resize(shapes_.size());
    boxes_[index] = b;
    // The whole box is filed, so a slanted wall is also listed in bins it only passes near.
    const std::int32_t c0 = binof(b.x0, bincols - 1), c1 = binof(b.x1, bincols - 1);
    const std::int32_t r0 = binof(b.y0, binrows - 1), r1 = binof(b.y1, binrows - 1);
    for (std::int32_t row = r0; row <= r1; ++row)
        for (std::int32_t col = c0; col <= c1; ++col)
            bins_[static_cast<std::size_t>(row * bincols + col)].push_back(static_cast<std::uint16_t>(index));
}

void obstacleset::flatten() {
    flat_.clear();
    for (std::size_t b = 0; b < bins_.size(); ++b) {
        // Bin b owns flat_ from starts_[b] up to starts_[b + 1]; bins of 2, 0 and 1 entries give
        // 0, 2, 2, 3, and the extra last entry closes the final bin.
        starts_[b] = static_cast<std::uint32_t>(flat_.size());
        flat_.insert(flat_.end(), bins_[b].begin(), bins_[b].end());
    }
    starts_[bins_.size()] = static_cast<std::uint32_t>(flat_.size());
    for (std::int32_t row = 0; row < binrows; ++row) {
        for (std::int32_t col = 0; col < bincols; ++col) {
            const double inf = HUGE_VAL, side = binside;
            // Border bins reach to infinity because binof puts coordinates beyond the window in
            // them.
            const double x0 = col == 0 ? -inf : col * side, x1 = col == bincols - 1 ? inf : (col + 1) * side;
            const double y0 = row == 0 ? -inf : row * side, y1 = row == binrows - 1 ? inf : (row + 1) * side;
            double least = inf;
            for (const shapebox& b : boxes_) {
                // Each gap is 0 where the ranges overlap. The larger one never exceeds the true
                // distance: gaps of 3 and 4 give 4, not 5. Without shapes the result stays
                // infinite.
                const double gx = std::max({0.0, b.x0 - x1, x0 - b.x1}), gy = std::max({0.0, b.y0 - y1, y0 - b.y1});
                least = std::min(least, std::max(gx, gy));
            }
            clear_[static_cast<std::size_t>(row * bincols + col)] = least;
        }
    }
}

std::size_t obstacleset::erase(float x, float y) {
    const std::size_t before = shapes_.size();
    shapes_.erase(std::remove_if(shapes_.begin(), shapes_.end(), [&](const obstacle& o) { return touches(o, x, y); }),
                  shapes_.end());
    const std::size_t removed = before - shapes_.size();
    // Removal shifts the later indices down, so every bin entry may be stale and all shapes are
    // filed anew.
    if (removed != 0) {
        for (auto& b : bins_) b.clear();
        boxes_.clear();
        for (std::size_t i = 0; i < shapes_.size(); ++i) file(i);
        flatten();
    }
    return removed;
}

void obstacleset::clear() {
    shapes_.clear();
    boxes_.clear();
    for (auto& b : bins_) b.clear();
    // Still needed with no shapes left, to empty flat_ and reset the starts and distances.
    flatten();
}

}  // namespace fluid

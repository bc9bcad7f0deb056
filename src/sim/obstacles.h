// The solid shapes standing in the box: walls (a segment with a thickness,
// round at both ends) and discs, and the coarse bins that say which of them
// lie near a place. Part of the world's state; the step's phase that keeps
// the particles out of them is collide (step.h, collide.cpp).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fluid {

// One shape: every point within `r` of the segment from (x0, y0) to (x1, y1),
// its core. A disc is a wall whose ends coincide.
struct obstacle {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float r = 0;  // pixels: half a wall's thickness, a disc's radius
};
inline bool operator==(const obstacle& a, const obstacle& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.r == b.r;
}

// What a shape may be. The ends lie in the window (1024 x 768 pixels), where
// the mouse can reach; a wall is at least 1 pixel thick, so that the push out
// of it (a margin of 1/256 pixel beyond its surface) and the rounding of the
// positions near it (2^-13 pixel at most) stay far below its thickness.
inline constexpr float obstaclexmax = 1024.0f;
inline constexpr float obstacleymax = 768.0f;
inline constexpr float thicknessmin = 1.0f, thicknessmax = 400.0f;  // a wall's T, pixels
inline constexpr float discradiusmin = 0.5f, discradiusmax = 200.0f;  // a disc's R, pixels
inline constexpr std::size_t maxobstacles = 1000;

// What the step reads of a shape, worked out once, in double precision: its
// box (its core's, widened by r on every side: min(x0, x1) - r and so on),
// the core's direction u = (x1 - x0, y1 - y0), l2 = u.u, its length
// sqrt(l2), r * r, and r * r * l2.
struct shapebox {
    double x0, y0, x1, y1;
    double ux, uy, l2, length, rr, rrl2;
};

// Why a shape was refused; ok when it was taken.
enum class obstaclestatus { ok, outside, thickness, discradius, notfinite, full };

// The obstacles in the order they were made, and the bins: squares of
// `binside` pixels over the window, each listing (ascending) the shapes whose
// box (the core's box widened by r) meets it; a box beyond the window's edge
// is filed in the edge's bins. Only the functions below change them.
class obstacleset {
public:
    static constexpr float binside = 32.0f;  // pixels
    static constexpr std::int32_t bincols = 32, binrows = 24;

    const std::vector<obstacle>& shapes() const { return shapes_; }
    const std::vector<shapebox>& boxes() const { return boxes_; }  // the shapes', in their order
    bool empty() const { return shapes_.empty(); }
    std::size_t size() const { return shapes_.size(); }
    const std::vector<std::uint16_t>& bin(std::int32_t col, std::int32_t row) const {
        return bins_[static_cast<std::size_t>(row * bincols + col)];
    }
    // The lists of the bins from column c0 to c1 of `row`, one after the
    // other: [first, last).
    const std::uint16_t* runbegin(std::int32_t row, std::int32_t c0) const {
        return flat_.data() + starts_[static_cast<std::size_t>(row * bincols + c0)];
    }
    const std::uint16_t* runend(std::int32_t row, std::int32_t c1) const {
        return flat_.data() + starts_[static_cast<std::size_t>(row * bincols + c1 + 1)];
    }
    // How far a box may reach from the bin at (col, row) and meet no shape's
    // box: the least distance, along x or y whichever is the more, from the
    // bin (an edge bin reaching on beyond the window) to a shape's box;
    // infinite with none.
    double clearance(std::int32_t col, std::int32_t row) const {
        return clear_[static_cast<std::size_t>(row * bincols + col)];
    }

    // Adds one shape after checking it (all or nothing).
    obstaclestatus addwall(float x0, float y0, float x1, float y1, float thickness);
    obstaclestatus adddisc(float x, float y, float discr);
    // Removes every shape that holds the point (x, y), on its surface
    // included; the others keep their order. The number removed.
    std::size_t erase(float x, float y);
    void clear();

private:
    obstaclestatus add(const obstacle& o);
    void file(std::size_t index);
    void flatten();

    std::vector<obstacle> shapes_;
    std::vector<shapebox> boxes_;
    std::vector<std::vector<std::uint16_t>> bins_ = std::vector<std::vector<std::uint16_t>>(bincols * binrows);
    // The bins' lists end to end in bin order, and where each begins.
    std::vector<std::uint16_t> flat_;
    std::vector<std::uint32_t> starts_ = std::vector<std::uint32_t>(bincols * binrows + 1);
    std::vector<double> clear_ = std::vector<double>(bincols * binrows, HUGE_VAL);
};

// The checks of addwall and adddisc, for those who must know before adding.
obstaclestatus checkwall(float x0, float y0, float x1, float y1, float thickness);
obstaclestatus checkdisc(float x, float y, float discr);

// Whether (x, y) is within the shape or on its surface, as erase has it.
bool touches(const obstacle& o, float x, float y);

// The point of the shape's core nearest (x, y) and the square of the
// distance to it, in double precision: the model's measure of inside (d2
// below r * r) and of touching (d2 at most r * r).
struct corepoint {
    double x, y, d2;
};
corepoint nearestcore(const obstacle& o, double x, double y);

}  // namespace fluid

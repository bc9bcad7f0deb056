// The last phase of the step, with obstacles in the box: every particle
// that would end the step inside one, or pass through one on its way, stops
// at the surface it meets and slides along it. With no obstacle the phase
// does nothing at all.
//
// All of it is in double precision, each operation rounded once to nearest
// (the square roots included), and the results rounded to float: the same
// bits on every processor and with either extended arithmetic. The model to
// the bit: docs/model.md, "Obstacles".
#include <algorithm>
#include <array>
#include <cmath>

#include "sim/step.h"
#include "sim/tiles.h"

namespace fluid {

namespace {

// A particle put back out of a shape stands this far beyond its surface:
// far above the rounding of a position near the window (2^-13 pixel), far
// below a particle's spacing.
constexpr double margin = 1.0 / 256;  // pixels
// The slides along surfaces a step takes at most, after its first contact.
constexpr int slides = 3;
// Rounds of pushing out a particle found inside a shape (one drawn over it).
constexpr int pushouts = 4;

struct box {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The shapes whose box (core's box widened by r) meets `b`, each once, in
// ascending order: those of the bins under `b`, sifted.
struct nearby {
    std::array<std::uint16_t, maxobstacles> at;
    std::size_t n = 0;
    const std::uint16_t* begin() const { return at.data(); }
    const std::uint16_t* end() const { return at.data() + n; }
};

std::int32_t binof(double v, std::int32_t last) {
    if (!(v >= 0)) return 0;
    const double b = v / obstacleset::binside;
    return b >= last ? last : static_cast<std::int32_t>(b);
}

bool meets(const obstacle& o, const box& b) {
    const double r = o.r;
    return std::min(o.x0, o.x1) - r <= b.x1 && std::max(o.x0, o.x1) + r >= b.x0 &&
           std::min(o.y0, o.y1) - r <= b.y1 && std::max(o.y0, o.y1) + r >= b.y0;
}

void gather(const obstacleset& set, const box& b, nearby& near) {
    near.n = 0;
    const std::int32_t c0 = binof(b.x0, obstacleset::bincols - 1), c1 = binof(b.x1, obstacleset::bincols - 1);
    const std::int32_t r0 = binof(b.y0, obstacleset::binrows - 1), r1 = binof(b.y1, obstacleset::binrows - 1);
    const std::vector<obstacle>& shapes = set.shapes();
    for (std::int32_t row = r0; row <= r1; ++row)
        for (std::int32_t col = c0; col <= c1; ++col)
            for (const std::uint16_t i : set.bin(col, row))
                if (meets(shapes[i], b)) near.at[near.n++] = i;
    // A shape over several bins of the box was taken once from each; the
    // list is small (a particle's box is usually one bin).
    if (r0 != r1 || c0 != c1) {
        std::sort(near.at.begin(), near.at.begin() + static_cast<std::ptrdiff_t>(near.n));
        near.n = static_cast<std::size_t>(std::unique(near.at.begin(), near.at.begin() + static_cast<std::ptrdiff_t>(near.n)) -
                                          near.at.begin());
    }
}

bool inside(const obstacle& o, double x, double y) {
    const double r = o.r;
    return nearestcore(o, x, y).d2 < r * r;
}

// The lowest-numbered shape of `near` holding (x, y), or -1.
std::int32_t holder(const std::vector<obstacle>& shapes, const nearby& near, double x, double y) {
    for (const std::uint16_t i : near)
        if (inside(shapes[i], x, y)) return i;
    return -1;
}

// The least s in [0, 1] at which (px, py) + s (dx, dy) enters the shape, or
// false. The shape is the union of two discs (its ends) and the rectangle
// between them, and a path from outside enters it first through a disc or
// through one of the rectangle's long sides (its short sides lie within the
// discs): the least entry of the three.
bool entry(const obstacle& o, double px, double py, double dx, double dy, double& s) {
    const double r = o.r, r2 = r * r;
    double best = 2;
    const double a = dx * dx + dy * dy;
    // A disc of centre (cx, cy): |w + s d|^2 = r^2 with w = p - c, whose
    // lesser root is c / (sqrt(b^2 - a c) - b) for b = w.d < 0 (the product
    // of the roots is c / a), without the cancellation of -b - sqrt(...).
    auto disc = [&](double cx, double cy) {
        const double wx = px - cx, wy = py - cy;
        const double c = wx * wx + wy * wy - r2;
        if (c < 0) {
            best = 0;
            return;
        }
        const double b = wx * dx + wy * dy;
        if (!(b < 0)) return;  // moving away, along, or not at all
        const double root2 = b * b - a * c;
        if (root2 < 0) return;
        const double t = c / (std::sqrt(root2) - b);
        if (t <= 1 && t < best) best = t;
    };
    disc(o.x0, o.y0);
    if (o.x1 != o.x0 || o.y1 != o.y0) {
        disc(o.x1, o.y1);
        // The rectangle: the signed distance from the core's line is
        // (u x w + s u x d) / |u|; it enters on the side it starts from.
        const double ux = static_cast<double>(o.x1) - o.x0, uy = static_cast<double>(o.y1) - o.y0;
        const double l2 = ux * ux + uy * uy;
        const double rl = r * std::sqrt(l2);
        const double wx = px - o.x0, wy = py - o.y0;
        const double cw = ux * wy - uy * wx, cd = ux * dy - uy * dx;
        double t = -1;
        if (cw >= rl && cd < 0)
            t = (rl - cw) / cd;
        else if (cw <= -rl && cd > 0)
            t = (-rl - cw) / cd;
        else if (cw > -rl && cw < rl)
            t = 0;  // between the sides already: within if along the core
        if (t >= 0 && t <= 1 && t < best) {
            const double along = (wx + t * dx) * ux + (wy + t * dy) * uy;
            if (along >= 0 && along <= l2) best = t;
        }
    }
    if (best > 1) return false;
    s = best;
    return true;
}

// The first entry along the path over `near`: the least s, the lowest-
// numbered shape among equals; -1 for none. `skip` is left out.
std::int32_t firstentry(const std::vector<obstacle>& shapes, const nearby& near, double px, double py, double dx,
                        double dy, double& s, std::int32_t skip = -1) {
    std::int32_t first = -1;
    for (const std::uint16_t i : near) {
        double t;
        if (i == skip || !entry(shapes[i], px, py, dx, dy, t)) continue;
        if (first < 0 || t < s) {
            first = i;
            s = t;
        }
    }
    return first;
}

// (x, y) put out of the shape along the line from its nearest core point,
// `margin` beyond the surface; where it lies on the core, along the line
// from the core to (fromx, fromy), or else straight up. The outward normal
// in (nx, ny).
struct putout {
    float x, y;
    double nx, ny;
};
putout pushout(const obstacle& o, double x, double y, double fromx, double fromy) {
    const corepoint c = nearestcore(o, x, y);
    double ox = x - c.x, oy = y - c.y;
    double d = std::sqrt(c.d2);
    if (!(d > 0)) {
        ox = fromx - c.x;
        oy = fromy - c.y;
        d = std::sqrt(ox * ox + oy * oy);
        if (!(d > 0)) {
            ox = 0;
            oy = -1;
            d = 1;
        }
    }
    const double k = (static_cast<double>(o.r) + margin) / d;
    return {static_cast<float>(c.x + ox * k), static_cast<float>(c.y + oy * k), ox / d, oy / d};
}

bool finite(float v) { return std::isfinite(v); }

// One particle. Its path in this step runs from where it was (ox, oy) to
// where it would be at the start of the next, (x + fx, y + fy); a particle
// whose path comes near no shape (its box widened by six times its length,
// L1, and 2 pixels) is left alone. Any other ends the step where its path
// takes it, its displacement applied (fx, fy zero): at the end of the path;
// or, where the path enters a shape, at the point of entry put out along
// the normal, from where what is left of the path goes on along the surface
// (its part into the surface dropped), up to `slides` times.
void keepout(point& p, const obstacleset& set, nearby& near) {
    if (!finite(p.ox) || !finite(p.oy) || !finite(p.x) || !finite(p.y) || !finite(p.fx) || !finite(p.fy)) return;
    const float ex = p.x + p.fx, ey = p.y + p.fy;
    if (!finite(ex) || !finite(ey)) return;
    double px = p.ox, py = p.oy;
    double tx = ex, ty = ey;
    const double reach = 6 * (std::fabs(tx - px) + std::fabs(ty - py)) + 2;
    const box b{std::min({px, tx, static_cast<double>(p.x)}) - reach, std::min({py, ty, static_cast<double>(p.y)}) - reach,
                std::max({px, tx, static_cast<double>(p.x)}) + reach, std::max({py, ty, static_cast<double>(p.y)}) + reach};
    gather(set, b, near);
    if (near.n == 0) return;
    const std::vector<obstacle>& shapes = set.shapes();
    p.fx = 0;
    p.fy = 0;

    // Inside a shape at the start (drawn over it): the end of its path is
    // put out of the shapes holding it, one at a time.
    if (holder(shapes, near, px, py) >= 0) {
        float fx = ex, fy = ey;
        for (int round = 0; round < pushouts; ++round) {
            const std::int32_t k = holder(shapes, near, fx, fy);
            if (k < 0) break;
            const putout out = pushout(shapes[static_cast<std::size_t>(k)], fx, fy, px, py);
            fx = out.x;
            fy = out.y;
        }
        p.x = fx;
        p.y = fy;
        return;
    }

    float cx = p.ox, cy = p.oy;  // the path so far ends here, outside every shape
    for (int contact = 0;; ++contact) {
        const double dx = tx - px, dy = ty - py;
        double s = 0;
        const std::int32_t k = firstentry(shapes, near, px, py, dx, dy, s);
        if (k < 0) {
            if (holder(shapes, near, tx, ty) < 0) {
                cx = static_cast<float>(tx);
                cy = static_cast<float>(ty);
            }
            break;
        }
        const obstacle& o = shapes[static_cast<std::size_t>(k)];
        const double hx = px + s * dx, hy = py + s * dy;
        const putout out = pushout(o, hx, hy, px, py);
        // The step out along the normal must meet no other shape.
        double t;
        if (!b.holds(out.x, out.y) || holder(shapes, near, out.x, out.y) >= 0 ||
            firstentry(shapes, near, hx, hy, out.x - hx, out.y - hy, t, k) >= 0)
            break;
        cx = out.x;
        cy = out.y;
        if (contact == slides) break;
        // What is left of the path, without its part into the surface.
        double rx = tx - cx, ry = ty - cy;
        const double into = rx * out.nx + ry * out.ny;
        if (into < 0) {
            rx = rx - into * out.nx;
            ry = ry - into * out.ny;
        }
        const float nx = static_cast<float>(cx + rx), ny = static_cast<float>(cy + ry);
        if (!finite(nx) || !finite(ny) || !b.holds(nx, ny)) break;
        px = cx;
        py = cy;
        tx = nx;
        ty = ny;
    }
    p.x = cx;
    p.y = cy;
}

}  // namespace

void collide(world& w, stepcontext& ctx) {
    if (w.obstacles.empty()) return;
    parallelfor& pool = ctx.threads();
    const indexparts parts(w.lastpoint + 1, pool.count());
    pool.run(parts.count, [&](std::int32_t part) {
        nearby near;
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) keepout(w.allpoints[i], w.obstacles, near);
    });
}

}  // namespace fluid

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

// The shapes whose box (core's box widened by r) meets `b`, each once: those
// of the bins under `b`, sifted, a bit each marking those taken.
struct nearby {
    std::array<std::uint16_t, maxobstacles> at;
    std::array<std::uint64_t, (maxobstacles + 63) / 64> taken{};
    std::size_t n = 0;
    const std::uint16_t* begin() const { return at.data(); }
    const std::uint16_t* end() const { return at.data() + n; }
};

// v / 32 is v * (1 / 32), exactly.
std::int32_t binof(double v, std::int32_t last) {
    static_assert(obstacleset::binside == 32.0f, "a power of two: its reciprocal is exact");
    if (!(v >= 0)) return 0;
    const double b = v * (1.0 / 32);
    return b >= last ? last : static_cast<std::int32_t>(b);
}

bool meets(const shapebox& o, const box& b) { return o.x0 <= b.x1 && o.x1 >= b.x0 && o.y0 <= b.y1 && o.y1 >= b.y0; }

void gather(const obstacleset& set, const box& b, nearby& near) {
    for (std::size_t k = 0; k < near.n; ++k) near.taken[near.at[k] >> 6] = 0;
    near.n = 0;
    const std::int32_t c0 = binof(b.x0, obstacleset::bincols - 1), c1 = binof(b.x1, obstacleset::bincols - 1);
    const std::int32_t r0 = binof(b.y0, obstacleset::binrows - 1), r1 = binof(b.y1, obstacleset::binrows - 1);
    const std::vector<shapebox>& boxes = set.boxes();
    for (std::int32_t row = r0; row <= r1; ++row)
        for (const std::uint16_t *at = set.runbegin(row, c0), *end = set.runend(row, c1); at != end; ++at) {
                const std::uint16_t i = *at;
                std::uint64_t& word = near.taken[i >> 6];
                const std::uint64_t bit = std::uint64_t{1} << (i & 63);
                if ((word & bit) != 0 || !meets(boxes[i], b)) continue;
                word |= bit;
                near.at[near.n++] = i;
            }
}

// Within r of the core, without a division: beyond an end, the distance to
// that end; beside the core, the distance to its line, |u x w| / |u|,
// compared squared and times l2.
bool inside(const obstacle& o, const shapebox& f, double x, double y) {
    const double wx = x - o.x0, wy = y - o.y0;
    const double along = wx * f.ux + wy * f.uy;
    if (along <= 0) return wx * wx + wy * wy < f.rr;
    if (along >= f.l2) {
        const double vx = x - o.x1, vy = y - o.y1;
        return vx * vx + vy * vy < f.rr;
    }
    const double cross = f.ux * wy - f.uy * wx;
    return cross * cross < f.rrl2;
}

// The lowest-numbered shape of `near` holding (x, y), or -1. A shape whose
// box does not hold the point cannot.
std::int32_t holder(const obstacleset& set, const nearby& near, double x, double y) {
    std::int32_t first = -1;
    const box at{x, y, x, y};
    for (const std::uint16_t i : near)
        if ((first < 0 || i < first) && meets(set.boxes()[i], at) && inside(set.shapes()[i], set.boxes()[i], x, y))
            first = i;
    return first;
}

// The same over every shape.
std::int32_t holderofall(const obstacleset& set, double x, double y) {
    const box at{x, y, x, y};
    for (std::size_t i = 0; i < set.size(); ++i)
        if (meets(set.boxes()[i], at) && inside(set.shapes()[i], set.boxes()[i], x, y))
            return static_cast<std::int32_t>(i);
    return -1;
}

// The least s in [0, 1] at which (px, py) + s (dx, dy) enters the shape, or
// false. The shape is the union of two discs (its ends) and the rectangle
// between them, and a path from outside enters it first through a disc or
// through one of the rectangle's long sides (its short sides lie within the
// discs): the least entry of the three.
bool entry(const obstacle& o, const shapebox& f, double px, double py, double dx, double dy, double& s) {
    const double r = o.r, r2 = f.rr;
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
        const double ux = f.ux, uy = f.uy, l2 = f.l2;
        const double rl = r * f.length;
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
std::int32_t firstentry(const obstacleset& set, const nearby& near, double px, double py, double dx, double dy,
                        double& s, std::int32_t skip = -1) {
    std::int32_t first = -1;
    // A shape whose box the path's box does not meet is not entered.
    const box path{std::min(px, px + dx), std::min(py, py + dy), std::max(px, px + dx), std::max(py, py + dy)};
    for (const std::uint16_t i : near) {
        double t;
        if (i == skip || !meets(set.boxes()[i], path) || !entry(set.shapes()[i], set.boxes()[i], px, py, dx, dy, t)) continue;
        if (first < 0 || t < s || (t == s && i < first)) {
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

// Whether the path from (px, py) to (tx, ty) keeps clear of every wall of
// `near`: both its ends on one side of the wall's core line, farther from
// it than the wall's r by `clear` (each end's u x w as entry forms it, so
// the sides agree). The wall lies within r of that line, so the path, a
// segment between the two ends, neither enters it nor starts or ends in
// it, by a margin far above the roundings of holder and firstentry: the
// path's length is held to `reach`, so that entry's root of a disc, or
// its crossing of a side, lies beyond the path's end by at least
// clear / (reach sqrt 2), 2^-15 of the path, where their errors are below
// 2^-24 of it. Such a path ends where it would: the full test's result.
// A disc, or a longer path, is left to the full test.
constexpr double clear = 1.0 / 16;  // pixels
constexpr double reach = 1024;      // pixels, along x and along y
bool clearofall(const obstacleset& set, const nearby& near, double px, double py, double tx, double ty) {
    if (!(std::fabs(tx - px) <= reach && std::fabs(ty - py) <= reach)) return false;
    for (const std::uint16_t i : near) {
        const obstacle& o = set.shapes()[i];
        const shapebox& f = set.boxes()[i];
        if (o.x1 == o.x0 && o.y1 == o.y0) return false;
        const double lim = (static_cast<double>(o.r) + clear) * f.length;
        const double from = f.ux * (py - o.y0) - f.uy * (px - o.x0);
        const double to = f.ux * (ty - o.y0) - f.uy * (tx - o.x0);
        if (!((from >= lim && to >= lim) || (from <= -lim && to <= -lim))) return false;
    }
    return true;
}

// One particle. Its path in this step runs from where it was (ox, oy) to
// where it would be at the start of the next, (x + fx, y + fy). A particle
// whose box (its path's with x and y) widened by a pixel meets no shape's
// box is left alone. Any other ends the step where its path takes it, its
// displacement applied (fx, fy zero): at the end of the path; or, where the
// path enters a shape, at the point of entry put out along the normal, from
// where what is left of the path goes on along the surface (its part into
// the surface dropped), up to `slides` times, within its box widened by the
// path's length (L1) and a pixel. The path itself lies in the first box, so
// the shapes of the second are gathered only for a slide.
void keepout(point& p, const obstacleset& set, nearby& near) {
    // A particle with a number that is not finite is left alone; it is
    // told so only once a shape is near, since a box with a NaN or an
    // infinity meets none (the bins take such a box to the edge's).
    const float ex = p.x + p.fx, ey = p.y + p.fy;
    double px = p.ox, py = p.oy;
    double tx = ex, ty = ey;
    const double x = p.x, y = p.y;
    // Far from every shape, which the box test below would find with more
    // work: the first box lies within `ext` of the start along x and along
    // y, and the start's bin has no shape's box that near (a pixel to spare
    // for the roundings). A box with a NaN goes on to the test, and fails it.
    const double ext = std::max(std::max(std::fabs(tx - px), std::fabs(ty - py)),
                                std::max(std::fabs(x - px), std::fabs(y - py))) + 2;
    if (ext < set.clearance(binof(px, obstacleset::bincols - 1), binof(py, obstacleset::binrows - 1))) return;
    const double lox = std::min(std::min(px, tx), x), loy = std::min(std::min(py, ty), y);
    const double hix = std::max(std::max(px, tx), x), hiy = std::max(std::max(py, ty), y);
    const box tight{lox - 1, loy - 1, hix + 1, hiy + 1};
    gather(set, tight, near);
    if (near.n == 0) return;
    if (!finite(p.ox) || !finite(p.oy) || !finite(p.x) || !finite(p.y) || !finite(p.fx) || !finite(p.fy) ||
        !finite(ex) || !finite(ey))
        return;
    p.fx = 0;
    p.fy = 0;
    if (clearofall(set, near, px, py, tx, ty)) {
        p.x = ex;
        p.y = ey;
        return;
    }
    const double widening = (std::fabs(tx - px) + std::fabs(ty - py)) + 1;
    const box b{lox - widening, loy - widening, hix + widening, hiy + widening};
    bool wide = false;
    auto widen = [&] {
        if (!wide) gather(set, b, near);
        wide = true;
    };

    // Inside a shape at the start (drawn over it): the end of its path is
    // put out of the shapes holding it, one at a time.
    if (holder(set, near, px, py) >= 0) {
        float fx = ex, fy = ey;
        for (int round = 0; round < pushouts; ++round) {
            const std::int32_t k = holderofall(set, fx, fy);
            if (k < 0) break;
            const putout out = pushout(set.shapes()[static_cast<std::size_t>(k)], fx, fy, px, py);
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
        const std::int32_t k = firstentry(set, near, px, py, dx, dy, s);
        if (k < 0) {
            if (holder(set, near, tx, ty) < 0) {
                cx = static_cast<float>(tx);
                cy = static_cast<float>(ty);
            }
            break;
        }
        const obstacle& o = set.shapes()[static_cast<std::size_t>(k)];
        const double hx = px + s * dx, hy = py + s * dy;
        const putout out = pushout(o, hx, hy, px, py);
        if (!b.holds(out.x, out.y)) break;
        if (!tight.holds(out.x, out.y)) widen();
        // The step out along the normal must meet no other shape.
        double t;
        if (holder(set, near, out.x, out.y) >= 0 || firstentry(set, near, hx, hy, out.x - hx, out.y - hy, t, k) >= 0)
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
        widen();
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
    parallelfor& pool = ctx.threads(w.lastpoint + 1);
    const indexparts parts(w.lastpoint + 1, pool.count());
    pool.run(parts.count, [&](std::int32_t part) {
        nearby near;
        const std::int32_t end = parts.end(part);
        for (std::int32_t i = parts.begin(part); i < end; ++i) keepout(w.allpoints[i], w.obstacles, near);
    });
}

}  // namespace fluid

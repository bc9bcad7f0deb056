// The first phase of the step: every particle moves, feels the walls and the
// mouse, and is filed into the grid cell under it.
// Intermediates and their roundings: the convention in arith/extended.h.
#include <algorithm>
#include <cmath>

#include "arith/numeric.h"
#include "sim/pairarith.h"
#include "sim/step.h"

namespace fluid {

namespace {

// The soft walls of the box (params.h), in pixels.
constexpr float wallright = boxright;
constexpr float wallbottom = boxbottom;
constexpr float walldivisor = 8.0f;  // a wall pushes back 1/8 of the overshoot per step

constexpr float pullreach = 200.0f;   // pixels: the left button's reach
constexpr float pulldivisor = 16.0f;  // pull of 1/16 pixel per step
constexpr float swirlreach = 100.0f;  // pixels: the right button's reach
constexpr float swirldivisor = 8.0f;  // pull and turn of 1/8 pixel per step each

// A particle's integration: apply last step's displacement, start the new
// one with gravity, take the velocity from the change of position,
// extrapolate, and add the wall terms at the extrapolated position.
[[maybe_unused]] void move(point& p, const parameters& ps) {
    p.x = static_cast<float>(p.x + static_cast<real>(p.fx) * dt);
    p.y = static_cast<float>(p.y + static_cast<real>(p.fy) * dt);
    p.fy = static_cast<float>(static_cast<real>(ps.gravityy) * dt);
    p.fx = static_cast<float>(static_cast<real>(ps.gravityx) * dt);
    p.vx = static_cast<float>(static_cast<real>(p.x) - p.ox);
    p.vy = static_cast<float>(static_cast<real>(p.y) - p.oy);
    p.ox = p.x;
    p.oy = p.y;
    p.x = static_cast<float>(static_cast<real>(p.x) + p.vx);
    p.y = static_cast<float>(static_cast<real>(p.y) + p.vy);

    if (p.x < 0) p.fx = static_cast<float>(p.fx - static_cast<real>(p.x) / walldivisor);
    if (p.y < 0) p.fy = static_cast<float>(p.fy - static_cast<real>(p.y) / walldivisor);
    if (p.x > wallright) p.fx = static_cast<float>(p.fx + (static_cast<real>(wallright) - p.x) / walldivisor);
    if (p.y > wallbottom) p.fy = static_cast<float>(p.fy + (static_cast<real>(wallbottom) - p.y) / walldivisor);
}

// move by way of single and double precision, for an extended precision
// that is not the processor's own; the same bits. dt is 1, so the
// displacement times dt is the displacement, gravity times dt is gravity
// (whatever its value: a float times 1 is exact), and each step but the
// walls' is one operation on two floats, which rounds to float alike either way
// (tests/sim/fastarith_test.cpp). A wall's term: x / 8 is exact, and the sum of
// two 24-bit numbers rounds once to 53 or to 64 bits, then to float, as it
// would round once to float (53 and 64 are at least 2 * 24 + 2). The right
// and bottom walls' difference and sum are taken in double where they are
// exact (sumexact), and at extended precision otherwise.
[[maybe_unused]] void movechecked(point& p, const parameters& ps) {
    static_assert(dt == 1.0f, "the displacement is applied whole");
    p.x = p.x + p.fx;
    p.y = p.y + p.fy;
    p.fy = ps.gravityy;
    p.fx = ps.gravityx;
    p.vx = p.x - p.ox;
    p.vy = p.y - p.oy;
    p.ox = p.x;
    p.oy = p.y;
    p.x = p.x + p.vx;
    p.y = p.y + p.vy;

    if (p.x < 0) p.fx = static_cast<float>(p.fx - static_cast<double>(p.x) / walldivisor);
    if (p.y < 0) p.fy = static_cast<float>(p.fy - static_cast<double>(p.y) / walldivisor);
    double w, t;
    if (p.x > wallright) {
        if (sumexact(wallright, -static_cast<double>(p.x), w) && sumexact(p.fx, w / walldivisor, t))
            p.fx = static_cast<float>(t);
        else
            p.fx = static_cast<float>(p.fx + (static_cast<real>(wallright) - p.x) / walldivisor);
    }
    if (p.y > wallbottom) {
        if (sumexact(wallbottom, -static_cast<double>(p.y), w) && sumexact(p.fy, w / walldivisor, t))
            p.fy = static_cast<float>(t);
        else
            p.fy = static_cast<float>(p.fy + (static_cast<real>(wallbottom) - p.y) / walldivisor);
    }
}

// Offset from the pointer at (mx, my) and its length, as the mouse terms
// use them.
struct pointeroffset {
    float dx, dy, d;
};

pointeroffset offsetfrompointer(const point& p, int mx, int my) {
    pointeroffset o;
    o.dx = static_cast<float>(static_cast<real>(p.x) - mx);
    o.dy = static_cast<float>(static_cast<real>(p.y) - my);
    o.d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<real>(o.dx) * o.dx + static_cast<real>(o.dy) * o.dy)));
    return o;
}

// Left button: 1/16 pixel per step towards the pointer. A particle exactly at
// the pointer has no direction to be pulled in and is left alone.
void pull(point& p, int mx, int my) {
    const pointeroffset o = offsetfrompointer(p, mx, my);
    if (o.d < pullreach && o.d != 0) {
        p.fx = static_cast<float>(p.fx - static_cast<real>(o.dx) / o.d / pulldivisor);
        p.fy = static_cast<float>(p.fy - static_cast<real>(o.dy) / o.d / pulldivisor);
    }
}

// Right button: a pull of 1/8 towards the pointer, (-ux, -uy), plus a push of
// 1/8 at right angles to it, (uy, -ux). With y growing downwards the fluid
// turns counter-clockwise on the screen while it is drawn in.
void swirl(point& p, int mx, int my) {
    const pointeroffset o = offsetfrompointer(p, mx, my);
    if (o.d < swirlreach && o.d != 0) {
        const float ux = static_cast<float>(static_cast<real>(o.dx) / o.d / swirldivisor);
        const float uy = static_cast<float>(static_cast<real>(o.dy) / o.d / swirldivisor);
        p.fx = static_cast<float>(p.fx - (static_cast<real>(ux) - uy));
        p.fy = static_cast<float>(p.fy - (static_cast<real>(uy) + ux));
    }
}

// The mouse term of the button held (1 left, -1 right, 0 none).
void mouse(point& p, int buttons, int mx, int my) {
    if (buttons == 1)
        pull(p, mx, my);
    else if (buttons == -1)
        swirl(p, mx, my);
}

// The cell under the particle (cellindex); particles outside the grid go to
// the nearest border cell.
//
// Where the extended precision is not the processor's own, the quotient is
// taken in double precision: it truncates alike. x / 12.5 = 2x / 25 with x
// a float m 2^e (m odd, below 2^24): a quotient that is not an integer n
// lies at least 2^-24 of itself away from n (|2x - 25n| is at least the
// last place of 2x, and 2x / 25 at most 2^24 of those), while rounding to
// 64 bits and then to 53, or once to 53, moves it by 2^-52 of itself at
// most; so both roundings lie on the same side of every integer, or on it
// when the quotient is one. The int32 limits are integers too.
std::int32_t cellunder(const point& p) {
    std::int32_t col, row;
    if constexpr (realisnative) {
        col = truncint(static_cast<double>(static_cast<real>(p.x) / cellsize));
        row = truncint(static_cast<double>(static_cast<real>(p.y) / cellsize));
    } else {
        col = truncint(static_cast<double>(p.x) / cellsize);
        row = truncint(static_cast<double>(p.y) / cellsize);
    }
    col = clampint(col, 0, gridw);
    row = clampint(row, 0, gridh);
    return cellindex(col, row);
}

// The pure part of a particle's integration: all of it but the mouse term
// and the binning.
void advance(point& p, const parameters& ps) {
    if constexpr (realisnative)
        move(p, ps);
    else
        movechecked(p, ps);
    p.rho = 0;
    p.rho_near = 0;
    p.neighborcnt = 0;
}

// Each particle's own arithmetic is the same whichever thread does it; only
// the pointer readings and the order of the particles in the cells depend
// on the order of the particles, and both keep it. The particles are taken
// in parts of consecutive indices (tiles.h):
//
// - While a button is held, the pointer is read for every particle in index
//   order, x then y, on the calling thread (input is never read anywhere
//   else), while the other threads move the particles; the readings are
//   kept as a list of changes, usually one entry, and the mouse terms
//   applied from it afterwards.
// - The binning is a counting sort that keeps the index order: each part
//   counts its particles per cell; a cell's particles then go part by part,
//   each part's in index order, which is the order of the indices. It
//   leaves each particle's cell and position by index for the search
//   (stepcontext::cellof, positionof).
void bin(world& w, stepcontext& ctx, int buttons, input& in) {
    parallelfor& pool = ctx.threads(w.lastpoint + 1);
    const indexparts parts(w.lastpoint + 1, pool.count());
    const auto cells = static_cast<std::size_t>(cellcount);
    detail::binning& b = ctx.binned;
    ctx.cellof.resize(static_cast<std::size_t>(parts.n));
    ctx.positionof.resize(static_cast<std::size_t>(parts.n));
    const std::size_t countsize = static_cast<std::size_t>(parts.count) * cells;
    ctx.workspace.begin(detail::scratch::room<std::int32_t>(countsize));
    std::int32_t* const counts = ctx.workspace.take<std::int32_t>(countsize);
    b.readings.clear();

    auto readpointer = [&] {
        if (buttons == 0) return;
        for (std::int32_t i = 0; i < parts.n; ++i) {
            const int mx = in.pointerx();
            const int my = in.pointery();
            if (b.readings.empty() || b.readings.back().x != mx || b.readings.back().y != my)
                b.readings.push_back({i, mx, my});
        }
    };
    pool.run(parts.count, readpointer, [&](std::int32_t part) {
        std::int32_t* count = counts + static_cast<std::size_t>(part) * cells;
        std::fill(count, count + cells, 0);
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
            point& p = w.allpoints[i];
            advance(p, w.params);
            const std::int32_t c = cellunder(p);
            ctx.cellof[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(c);
            ctx.positionof[static_cast<std::size_t>(i)] = position{p.x, p.y};
            ++count[c];
        }
    });
    if (buttons != 0) {
        pool.run(parts.count, [&](std::int32_t part) {
            const std::int32_t begin = parts.begin(part), end = parts.end(part);
            if (begin == end) return;
            // The reading in force at the part's first particle.
            auto r = std::upper_bound(b.readings.begin(), b.readings.end(), begin,
                                      [](std::int32_t i, const detail::binning::reading& e) { return i < e.from; });
            --r;
            for (std::int32_t i = begin; i < end; ++i) {
                while (r + 1 != b.readings.end() && (r + 1)->from <= i) ++r;
                mouse(w.allpoints[i], buttons, r->x, r->y);
            }
        });
    }

    // Where each part's particles go in each cell; cells of the same
    // range are independent.
    constexpr std::int32_t cellranges = 16;
    pool.run(cellranges, [&](std::int32_t range) {
        const std::size_t c0 = cells * static_cast<std::size_t>(range) / cellranges;
        const std::size_t c1 = cells * static_cast<std::size_t>(range + 1) / cellranges;
        for (std::size_t c = c0; c < c1; ++c) {
            std::int32_t at = 0;
            for (std::int32_t part = 0; part < parts.count; ++part) {
                std::int32_t& n = counts[static_cast<std::size_t>(part) * cells + c];
                const std::int32_t here = n;
                n = at;
                at += here;
            }
            w.cells[c].numpoints = at;
        }
    });
    // Room as the same particles filed one by one would leave (grid::addpoint
    // grows by 10 whenever fewer than three slots are left), made here: the
    // threads allocate nothing.
    for (grid& g : w.cells) {
        std::size_t room = g.points.size();
        while (static_cast<std::size_t>(g.numpoints) + 2 >= room) room += 10;
        if (room != g.points.size()) g.points.resize(room);
    }
    pool.run(parts.count, [&](std::int32_t part) {
        std::int32_t* next = counts + static_cast<std::size_t>(part) * cells;
        for (std::int32_t i = parts.begin(part); i < parts.end(part); ++i) {
            const std::uint16_t c = ctx.cellof[static_cast<std::size_t>(i)];
            w.cells[c].points[static_cast<std::size_t>(next[c]++)] = i;
        }
    });
}

}  // namespace

void integrate(world& w, stepcontext& ctx, input& in) {
    int buttons = in.buttondown(button_left) != 0 ? 1 : 0;
    if (in.buttondown(button_right) != 0) buttons = -1;
    bin(w, ctx, buttons, in);
}

}  // namespace fluid

// Arithmetic convention: every intermediate is a `real` (x87 extended
// precision) and is rounded to float only where the model stores it in a
// float, and to double only where it is handed to sqrt, fabs or truncint.
#include "sim/step.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "sim/numeric.h"

namespace fluid {

namespace {

// The soft walls of the box, in pixels. The box is smaller than the window
// (1024 x 768), leaving strips where overshooting particles stay visible.
constexpr float wallright = 1000.0f;
constexpr float wallbottom = 700.0f;
constexpr float walldivisor = 8.0f;  // a wall pushes back 1/8 of the overshoot per step

constexpr float pullreach = 200.0f;   // pixels: the left button's reach
constexpr float pulldivisor = 16.0f;  // pull of 1/16 pixel per step
constexpr float swirlreach = 100.0f;  // pixels: the right button's reach
constexpr float swirldivisor = 8.0f;  // pull and turn of 1/8 pixel per step each

// Steps 1 to 6 of a particle's integration: apply last step's displacement,
// start the new one with gravity, take the velocity from the change of
// position, extrapolate, and add the wall terms at the extrapolated position.
void move(point& p) {
    p.x = static_cast<float>(p.x + static_cast<real>(p.fx) * dt);
    p.y = static_cast<float>(p.y + static_cast<real>(p.fy) * dt);
    p.fy = static_cast<float>(static_cast<real>(gravity) * dt);
    p.fx = 0;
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

// Offset from the pointer and its length, as the mouse terms use them.
struct pointeroffset {
    float dx, dy, d;
};

pointeroffset offsetfrompointer(const point& p, platform::input& in) {
    const int mx = in.pointerx();
    const int my = in.pointery();
    pointeroffset o;
    o.dx = static_cast<float>(static_cast<real>(p.x) - mx);
    o.dy = static_cast<float>(static_cast<real>(p.y) - my);
    o.d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<real>(o.dx) * o.dx + static_cast<real>(o.dy) * o.dy)));
    return o;
}

// Left button: 1/16 pixel per step towards the pointer. A particle exactly at
// the pointer has no direction to be pulled in and is left alone.
void pull(point& p, platform::input& in) {
    const pointeroffset o = offsetfrompointer(p, in);
    if (o.d < pullreach && o.d != 0) {
        p.fx = static_cast<float>(p.fx - static_cast<real>(o.dx) / o.d / pulldivisor);
        p.fy = static_cast<float>(p.fy - static_cast<real>(o.dy) / o.d / pulldivisor);
    }
}

// Right button: a pull of 1/8 towards the pointer, (-ux, -uy), plus a push of
// 1/8 at right angles to it, (uy, -ux). With y growing downwards the fluid
// turns counter-clockwise on the screen while it is drawn in.
void swirl(point& p, platform::input& in) {
    const pointeroffset o = offsetfrompointer(p, in);
    if (o.d < swirlreach && o.d != 0) {
        const float ux = static_cast<float>(static_cast<real>(o.dx) / o.d / swirldivisor);
        const float uy = static_cast<float>(static_cast<real>(o.dy) / o.d / swirldivisor);
        p.fx = static_cast<float>(p.fx - (static_cast<real>(ux) - uy));
        p.fy = static_cast<float>(p.fy - (static_cast<real>(uy) + ux));
    }
}

// Files the particle into the cell under it; particles outside the grid go to
// the nearest border cell.
void bin(const point& p) {
    const std::int32_t col = clampint(truncint(static_cast<double>(static_cast<real>(p.x) / cellsize)), 0, gridw);
    const std::int32_t row = clampint(truncint(static_cast<double>(static_cast<real>(p.y) / cellsize)), 0, gridh);
    cells[static_cast<std::size_t>(cellindex(col, row))].addpoint(p);
}

// Appends a record to a's list. The search writes each particle's records in
// at most two unbroken runs of the shared store: the anti-diagonal pairs of
// the anchor above its cell, then the pairs of its own turn as an anchor. Any
// other order (possible only when pairtest is called by hand) moves the
// second run to the end of the store first, so the list stays in order.
void appendrecord(point& a, const neighbor& n) {
    const auto pos = static_cast<std::int32_t>(neighbors.size());
    if (a.neighborcnt == 0) {
        a.nbrfirst = pos;
        a.nbrsplit = 1;
    } else if (a.neighborcnt == a.nbrsplit) {
        if (a.nbrfirst + a.nbrsplit == pos)
            ++a.nbrsplit;
        else
            a.nbrsecond = pos;
    } else {
        const std::int32_t secondlen = a.neighborcnt - a.nbrsplit;
        if (a.nbrsecond + secondlen != pos) {
            const auto from = static_cast<std::size_t>(a.nbrsecond);
            for (std::int32_t m = 0; m < secondlen; ++m) {
                const neighbor moved = neighbors[from + static_cast<std::size_t>(m)];
                neighbors.push_back(moved);
            }
            a.nbrsecond = pos;
        }
    }
    neighbors.push_back(n);
    ++a.neighborcnt;
}

// Offers every particle of `cell` to P, in list order.
void pairwithcell(point& P, const grid& cell) {
    for (std::int32_t m = 0; m < cell.numpoints; ++m) pairtest(P, allpoints[cell.points[static_cast<std::size_t>(m)]]);
}

std::string floattext(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%#.9g", static_cast<double>(v));
    return buf;
}

// Two's-complement reading of a 32-bit count.
std::int32_t signed32(std::uint32_t v) {
    return v < 0x80000000u ? static_cast<std::int32_t>(v) : static_cast<std::int32_t>(static_cast<std::int64_t>(v) - 0x100000000LL);
}

}  // namespace

void integrate(platform::input& in) {
    int buttons = in.buttondown(platform::button_left) != 0 ? 1 : 0;
    if (in.buttondown(platform::button_right) != 0) buttons = -1;

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        move(p);
        p.rho = 0;
        p.rho_near = 0;
        p.neighborcnt = 0;
        if (buttons == 1)
            pull(p, in);
        else if (buttons == -1)
            swirl(p, in);
        bin(p);
    }
}

void pairtest(point& a, point& b) {
    ++pairtests;
    const float dx = static_cast<float>(static_cast<real>(a.x) - b.x);
    if (std::fabs(static_cast<double>(dx)) > h) return;
    const float dy = static_cast<float>(static_cast<real>(a.y) - b.y);
    if (std::fabs(static_cast<double>(dy)) > h) return;
    const real dd = static_cast<real>(dx) * dx + static_cast<real>(dy) * dy;
    // Written as "not closer" rather than "at least h2 apart" so that a pair
    // whose distance is not a number (a particle flung to infinity) is
    // dropped; every finite distance is decided the same either way.
    if (!(dd < h2)) return;
    ++pairhits;

    const float r = static_cast<float>(std::sqrt(static_cast<double>(dd)));
    const float q = static_cast<float>(1 - static_cast<real>(r) / h);
    const float q2 = static_cast<float>(static_cast<real>(q) * q);
    const real q3 = static_cast<real>(q2) * q;
    b.rho = static_cast<float>(b.rho + static_cast<real>(q2));
    b.rho_near = static_cast<float>(b.rho_near + q3);
    a.rho = static_cast<float>(a.rho + static_cast<real>(q2));
    a.rho_near = static_cast<float>(a.rho_near + q3);

    neighbor n;
    n.j = b.ID;
    n.q = q;
    n.q2 = q2;
    n.lng = r;
    n.dx = dx;
    n.dy = dy;
    appendrecord(a, n);
}

// Each pair of touching cells is served from one anchor: the anchor pairs its
// particles with its own later particles and with its right, lower and
// lower-right cells; the anti-diagonal pair (lower with right) comes after.
// Columns are the outer loop, so successive anchors are vertical neighbours.
void searchneighbors() {
    neighbors.clear();
    for (std::int32_t col = 0; col <= gridw; ++col) {
        for (std::int32_t row = 0; row <= gridh; ++row) {
            const grid& anchor = cells[static_cast<std::size_t>(cellindex(col, row))];
            const std::int32_t n = anchor.numpoints;
            if (n == 0) continue;
            const grid* right = col < gridw ? &cells[static_cast<std::size_t>(cellindex(col + 1, row))] : nullptr;
            const grid* lower = row < gridh ? &cells[static_cast<std::size_t>(cellindex(col, row + 1))] : nullptr;
            const grid* lowerright = right && lower ? &cells[static_cast<std::size_t>(cellindex(col + 1, row + 1))] : nullptr;

            for (std::int32_t s = 0; s < n; ++s) {
                point& P = allpoints[anchor.points[static_cast<std::size_t>(s)]];
                for (std::int32_t m = s + 1; m < n; ++m) pairtest(P, allpoints[anchor.points[static_cast<std::size_t>(m)]]);
                if (right && right->numpoints > 0) pairwithcell(P, *right);
                if (lower && lower->numpoints > 0) pairwithcell(P, *lower);
                if (lowerright && lowerright->numpoints > 0) pairwithcell(P, *lowerright);
            }
            if (right && lower && right->numpoints > 0 && lower->numpoints > 0)
                for (std::int32_t m = 0; m < lower->numpoints; ++m)
                    pairwithcell(allpoints[lower->points[static_cast<std::size_t>(m)]], *right);
        }
    }
}

void report(platform::input& in, platform::console& out) {
    if (in.keyhit(platform::key_space) == 0) return;
    out.printline("||||||||||||||||||||||||||||||||||||||");
    out.printline("Simulation Statistics");

    const std::int32_t misses = signed32(pairtests - pairhits);
    const std::int32_t particles = lastpoint + 1;
    const float perparticle = static_cast<float>(static_cast<real>(misses) / particles);
    out.printline(std::to_string(misses) + " misses for " + std::to_string(particles) + " particles = " +
                  floattext(perparticle) + " misses per particle!");

    // Every particle but the last contributes its record count minus one,
    // and the sum is divided by one less than the number of terms: the
    // figures are the program's own, kept exactly as users know them.
    float sum = 0;
    const std::int32_t last = lastpoint;
    for (std::int32_t i = 0; i < last; ++i)
        sum = static_cast<float>(sum + static_cast<real>(allpoints[i].neighborcnt - 1));
    const float average = static_cast<float>(static_cast<real>(sum) / (static_cast<real>(last) - 1));
    out.printline("The average number of neighbors per particle is " + floattext(average));

    const real ratio = (static_cast<real>(misses) / last) / average;
    const real percent = (1 - ratio) * 100;
    out.printline("I guess a correct neighbor " + std::to_string(truncint(static_cast<double>(percent))) + "% of the time");
    out.printline("");
}

void relax() {
    pairtests = 0;
    pairhits = 0;

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        p.press = static_cast<float>(static_cast<real>(k) * (static_cast<real>(p.rho) - rest_density));
        p.press_near = static_cast<float>(static_cast<real>(k_near) * p.rho_near);
    }

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& a = allpoints[i];
        real sx = 0, sy = 0;
        for (std::int32_t slot = 0; slot < a.neighborcnt; ++slot) {
            const std::int32_t at = slot < a.nbrsplit ? a.nbrfirst + slot : a.nbrsecond + (slot - a.nbrsplit);
            neighbor& n = neighbors[static_cast<std::size_t>(at)];
            point& b = allpoints[n.j];
            real D = n.q * (static_cast<real>(a.press) + b.press) + n.q2 * (static_cast<real>(a.press_near) + b.press_near);
            // Coincident particles have no direction between them: the pair
            // gets length 1 (its dx, dy are 0, so it moves nothing) and the
            // holder steps one pixel right, which separates the two.
            if (n.lng == 0) {
                n.lng = 1;
                a.x = static_cast<float>(static_cast<real>(a.x) + 1);
            }
            D = D / n.lng;
            const real ux = -static_cast<real>(n.dx) * D;
            const real uy = -static_cast<real>(n.dy) * D;
            b.fx = static_cast<float>(b.fx + ux);
            b.fy = static_cast<float>(b.fy + uy);
            sx += ux;
            sy += uy;
        }
        a.fx = static_cast<float>(a.fx - sx);
        a.fy = static_cast<float>(a.fy - sy);
    }

    for (grid& c : cells) c.numpoints = 0;
}

void step(platform::input& in, platform::console& out) {
    integrate(in);
    searchneighbors();
    report(in, out);
    relax();
}

}  // namespace fluid

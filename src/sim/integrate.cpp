// The first phase of the step: every particle moves, feels the walls and the
// mouse, and is filed into the grid cell under it.
// Arithmetic convention: every intermediate is a `real` (x87 extended
// precision) and is rounded to float only where the model stores it in a
// float, and to double only where it is handed to sqrt, fabs or truncint.
#include <cmath>

#include "sim/numeric.h"
#include "sim/step.h"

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

}  // namespace fluid

// The liquid view's surface. Each particle spreads a smooth bump of radius
// `reach` onto a coarse grid of samples; the picture's pixels interpolate
// the grid, and where the sum passes a level the pixel is liquid, shaded by
// how far it is past the level: a light rim at the edge, deeper blue inside.
// A lone particle is a round drop of radius 6.5 pixels, and particles closer
// than about twice that merge, so a pool at rest, whose particles sit 4 to 8
// pixels apart, is one body with a smooth edge.
//
// Everything is in integers, so the picture has the same bytes on every
// platform: positions in 1/16 pixel, the bump's values from a table, the
// interpolation exact.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/views.h"

namespace fluid {

namespace {

constexpr int cell = 4;                              // pixels between samples
constexpr int columns = picture::width / cell + 1;   // samples across: 257
constexpr int rows = picture::height / cell + 1;     // and down: 193
constexpr long sub = 16;                             // a position's units a pixel
constexpr long reach = 12 * sub;                     // the bump's radius: 12 pixels
constexpr long reach2 = reach * reach;
constexpr long cellsub = cell * sub;

// The bump (1 - d^2/reach^2)^2 times `peak`, by d^2 in steps of `d2step`
// (1/16 square pixel), at each step's middle.
constexpr std::uint32_t peak = 1024;
constexpr long d2step = 16;
constexpr std::size_t bumpsize = static_cast<std::size_t>(reach2 / d2step);

constexpr std::array<std::uint16_t, bumpsize> makebump() {
    std::array<std::uint16_t, bumpsize> b{};
    for (std::size_t step = 0; step < bumpsize; ++step) {
        const long long t = reach2 - (static_cast<long long>(step) * d2step + d2step / 2);
        const long long r2 = static_cast<long long>(reach2) * reach2;
        b[step] = static_cast<std::uint16_t>((t * t * peak + r2 / 2) / r2);
    }
    return b;
}
constexpr std::array<std::uint16_t, bumpsize> bump = makebump();

// The surface: where the sum reaches half a particle's peak, 6.5 pixels
// from a lone particle's centre ((1 - 6.5^2/12^2)^2 = 1/2).
constexpr std::uint32_t level = peak / 2;

// The interpolation at a pixel's centre weighs the four samples around it
// by (8 - a)(8 - b) and the like, a and b in eighths of a cell: the sum is
// 64 times the interpolated value.
constexpr int eighths = 8;
constexpr std::uint32_t weight = eighths * eighths;
constexpr std::uint32_t cap = 1u << 24;  // a sample's value as read: 2^24 * 64 < 2^32

// The shades, by how far a pixel is past the level, in steps of `shadestep`
// (the interpolation's units): the rim's light blue fades into the body's
// blue within about a quarter of a particle's peak, and the body deepens
// over four peaks, where a pool's inside lies.
constexpr std::uint32_t shadestep = peak * weight * 4 / 256;
struct shade {
    std::uint8_t rgb[3];
};

constexpr double rim[3] = {178, 226, 255}, body[3] = {52, 132, 222}, deep[3] = {18, 56, 150};

constexpr std::array<shade, 256> makeshades() {
    std::array<shade, 256> s{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        // The rim: a quick fall over the first sixteenth, smooth at its end.
        const double r = t < 1.0 / 16 ? 1.0 - (16 * t) * (16 * t) * (3 - 2 * 16 * t) : 0.0;
        const double d = t;
        for (int c = 0; c < 3; ++c) {
            const double inner = body[c] + (deep[c] - body[c]) * d;
            const double v = inner + (rim[c] - inner) * r + 0.5;
            s[static_cast<std::size_t>(i)].rgb[c] = static_cast<std::uint8_t>(v >= 255 ? 255 : static_cast<int>(v));
        }
    }
    return s;
}
constexpr std::array<shade, 256> shades = makeshades();

long floordiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Every live particle's bump added to `field` (columns x rows samples).
void spread(const world& w, std::vector<std::uint32_t>& field) {
    for (std::int32_t n = 0; n <= w.lastpoint; ++n) {
        const point& p = w.allpoints[n];
        // Outside the window by more than the reach (or not a number): no
        // sample is within reach.
        const float margin = 13.0f;
        if (!(p.x > -margin && p.x < picture::width + margin && p.y > -margin && p.y < picture::height + margin))
            continue;
        // In 1/16 pixel: exact, the product by 16 being exact.
        const long x = std::lrint(p.x * static_cast<float>(sub));
        const long y = std::lrint(p.y * static_cast<float>(sub));
        const long i0 = std::max(0L, -floordiv(-(x - reach), cellsub)), i1 = std::min<long>(columns - 1, floordiv(x + reach, cellsub));
        const long j0 = std::max(0L, -floordiv(-(y - reach), cellsub)), j1 = std::min<long>(rows - 1, floordiv(y + reach, cellsub));
        for (long j = j0; j <= j1; ++j) {
            const long dy = j * cellsub - y;
            const long dy2 = dy * dy;
            std::uint32_t* line = field.data() + j * columns;
            for (long i = i0; i <= i1; ++i) {
                const long dx = i * cellsub - x;
                const long d2 = dx * dx + dy2;
                if (d2 < reach2) line[i] += bump[static_cast<std::size_t>(d2 / d2step)];
            }
        }
    }
}

void put(picture& to, int x, int y, const std::uint8_t rgb[3]) {
    std::memcpy(to.rgb.data() + (static_cast<std::size_t>(y) * picture::width + x) * 3, rgb, 3);
}

const std::uint8_t* shadeof(std::uint32_t value) {
    const std::uint32_t past = (value - level * weight) / shadestep;
    return shades[std::min<std::uint32_t>(past, 255)].rgb;
}

}  // namespace

void drawliquid(const world& w, picture& to) {
    std::vector<std::uint32_t> field(static_cast<std::size_t>(columns) * rows, 0);
    spread(w, field);
    const std::uint32_t deepest = level * weight + 255 * shadestep;
    for (int j = 0; j + 1 < rows; ++j) {
        const std::uint32_t* top = field.data() + j * columns;
        const std::uint32_t* bottom = top + columns;
        for (int i = 0; i + 1 < columns; ++i) {
            // Capped, so that the interpolation's sums stay far from 2^32
            // wherever thousands of particles stand on one spot.
            const std::uint32_t f00 = std::min(top[i], cap), f10 = std::min(top[i + 1], cap);
            const std::uint32_t f01 = std::min(bottom[i], cap), f11 = std::min(bottom[i + 1], cap);
            const std::uint32_t most = std::max(std::max(f00, f10), std::max(f01, f11));
            // The interpolation never leaves the corners' range: a cell
            // wholly below the level is left as it is, one wholly deep is
            // filled with the deepest shade.
            if (most < level) continue;
            const std::uint32_t least = std::min(std::min(f00, f10), std::min(f01, f11));
            const int x0 = i * cell, y0 = j * cell;
            if (least * weight >= deepest) {
                for (int y = y0; y < y0 + cell; ++y)
                    for (int x = x0; x < x0 + cell; ++x) put(to, x, y, shades[255].rgb);
                continue;
            }
            for (int v = 0; v < cell; ++v) {
                const std::uint32_t b = static_cast<std::uint32_t>(2 * v + 1);
                const std::uint32_t left = f00 * (eighths - b) + f01 * b;   // times 8
                const std::uint32_t right = f10 * (eighths - b) + f11 * b;
                for (int u = 0; u < cell; ++u) {
                    const std::uint32_t a = static_cast<std::uint32_t>(2 * u + 1);
                    const std::uint32_t value = left * (eighths - a) + right * a;
                    if (value >= level * weight) put(to, x0 + u, y0 + v, shadeof(value));
                }
            }
        }
    }
}

}  // namespace fluid

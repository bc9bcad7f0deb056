#include "render/views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/colour.h"
#include "sim/params.h"

namespace fluid {

namespace {

constexpr const char* names[viewcount] = {"squares", "liquid", "speed", "density", "pressure", "neighbours"};

// ---- The colour map ----------------------------------------------------------
// A polynomial of degree six fitted to a perceptually even map from dark
// blue through teal and green to yellow (lightness rising evenly, readable
// in grey and by the colour-blind), evaluated once per entry when compiling,
// so that every platform has the same bytes.
struct mapentry {
    std::uint8_t rgb[3];
};

constexpr double mapfit[3][7] = {
    {0.2777273272234177, 0.1050930431085774, -0.3308618287255563, -4.634230498983486, 6.228269936347081,
     4.776384997670288, -5.435455855934631},
    {0.005407344544966578, 1.404613529898575, 0.214847559468213, -5.799100973351585, 14.17993336680509,
     -13.74514537774601, 4.645852612178535},
    {0.3340998053353061, 1.384590162594685, 0.09509516302823659, -19.33244095627987, 56.69055260068105,
     -65.35303263337234, 26.3124352495832},
};

constexpr std::array<mapentry, 256> makemap() {
    std::array<mapentry, 256> map{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int power = 6; power >= 0; --power) v = v * t + mapfit[c][power];
            const double byte = v * 255.0 + 0.5;
            map[static_cast<std::size_t>(i)].rgb[c] =
                static_cast<std::uint8_t>(byte < 0 ? 0 : byte >= 255 ? 255 : static_cast<int>(byte));
        }
    }
    return map;
}
constexpr std::array<mapentry, 256> colourmap = makemap();

// ---- The box -----------------------------------------------------------------
// The walls' own colour and the window outside the box: greys a little
// towards blue, darker than any particle's colour and lighter than the
// empty box's black.
constexpr std::uint8_t wallrgb[3] = {120, 126, 140};
constexpr std::uint8_t outsidergb[3] = {26, 28, 34};
constexpr int wallwidth = 2;  // pixels, on the box's side of each wall

void fillrect(picture& to, int x0, int y0, int x1, int y1, const std::uint8_t rgb[3]) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, picture::width);
    y1 = std::min(y1, picture::height);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = to.rgb.data() + static_cast<std::size_t>(y) * picture::width * 3;
        for (int x = x0; x < x1; ++x) std::memcpy(row + x * 3, rgb, 3);
    }
}

// ---- The coloured views ------------------------------------------------------

// Each live particle's neighbours this step, counted from the records of
// both particles of every pair (a record is held by one of them). A record
// outside the store, or naming no live particle, is passed over: a world
// whose particles were placed without a search (a copied state) draws
// without reading past its store.
std::vector<std::int32_t> neighbourcounts(const world& w) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(w.lastpoint + 1), 0);
    const std::size_t stored = w.neighbors.size();
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        for (std::int32_t s = 0; s < p.neighborcnt; ++s) {
            const std::size_t at = recordat(p, s);
            if (at >= stored) continue;
            const std::int32_t j = w.neighbors[at].j;
            if (j < 0 || j > w.lastpoint) continue;
            ++counts[static_cast<std::size_t>(i)];
            ++counts[static_cast<std::size_t>(j)];
        }
    }
    return counts;
}

// The quantity of view `v` of particle `i`.
float quantity(const world& w, view v, std::int32_t i, const std::vector<std::int32_t>& counts) {
    const point& p = w.allpoints[i];
    switch (v) {
        case view::speed:
            return std::sqrt(p.vx * p.vx + p.vy * p.vy);
        case view::density:
            return p.rho;
        case view::pressure:
            return p.press;
        case view::neighbours:
            return static_cast<float>(counts[static_cast<std::size_t>(i)]);
        default:
            return 0;
    }
}

legend findlegend(const world& w, view v, const std::vector<std::int32_t>& counts) {
    legend l;
    switch (v) {
        case view::speed:
            l.quantity = "speed";
            l.unit = "px/step";
            break;
        case view::density:
            l.quantity = "density";
            l.unit = "at rest 10";
            break;
        case view::pressure:
            l.quantity = "pressure";
            l.unit = "px/step^2";
            break;
        case view::neighbours:
            l.quantity = "neighbours";
            l.unit = "particles";
            break;
        default:
            return l;
    }
    const bool fromzero = v == view::speed || v == view::neighbours;
    bool first = true;
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const float q = quantity(w, v, i, counts);
        if (!std::isfinite(q)) continue;
        if (first) {
            l.lo = l.hi = q;
            first = false;
        }
        l.lo = std::min(l.lo, q);
        l.hi = std::max(l.hi, q);
    }
    if (fromzero) l.lo = 0;
    return l;
}

// The map's entry for `q` on the legend's range, in single precision: the
// same index on every platform.
int mapindex(float q, const legend& l) {
    if (!(l.hi > l.lo) || !std::isfinite(q)) return 0;
    const float t = (q - l.lo) / (l.hi - l.lo) * 255.0f + 0.5f;
    if (!(t > 0.0f)) return 0;
    if (t >= 255.0f) return 255;
    return static_cast<int>(t);
}

// The squares of drawpicture, each in the map's colour of its quantity.
void drawcoloured(const world& w, view v, const legend& l, const std::vector<std::int32_t>& counts, picture& to) {
    const auto side = static_cast<long>(pointsize);
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        long c0 = 0, r0 = 0;
        if (!squareat(w.allpoints[i], c0, r0)) continue;
        // Window rows count from the bottom, the picture's from the top.
        const long top = picture::height - (r0 + side);
        if (c0 >= picture::width || top >= picture::height || c0 + side <= 0 || top + side <= 0) continue;
        fillrect(to, static_cast<int>(c0), static_cast<int>(top), static_cast<int>(c0 + side),
                 static_cast<int>(top + side), colourmap[static_cast<std::size_t>(mapindex(quantity(w, v, i, counts), l))].rgb);
    }
}

// The legend in the strip below the box: the quantity and its unit, the
// colour bar, its range under its ends.
constexpr int legendx = 16, legendy = static_cast<int>(boxbottom) + 8;  // pixels
constexpr int barwidth = 256, barheight = 10;
constexpr int legendscale = 2;  // picture pixels to a letter's pixel
constexpr std::uint8_t legendrgb[3] = {215, 218, 225};

void drawlegend(const legend& l, picture& to) {
    const int texth = 7 * legendscale;
    const int bary = legendy + texth + 4;
    const int numbery = bary + barheight + 4;
    fillrect(to, legendx - 6, legendy - 4, legendx + barwidth + 6, numbery + texth + 4, outsidergb);
    int x = legendx + drawtext(to, legendx, legendy, l.quantity, legendscale, legendrgb);
    drawtext(to, x + 4 * legendscale, legendy, std::string("(") + l.unit + ")", legendscale, legendrgb);
    for (int i = 0; i < barwidth; ++i)
        fillrect(to, legendx + i, bary, legendx + i + 1, bary + barheight, colourmap[static_cast<std::size_t>(i)].rgb);
    drawtext(to, legendx, numbery, legendnumber(l.lo), legendscale, legendrgb);
    const std::string hi = legendnumber(l.hi);
    drawtext(to, legendx + barwidth - textwidth(hi, legendscale), numbery, hi, legendscale, legendrgb);
}

}  // namespace

const char* viewname(view v) { return names[static_cast<std::size_t>(v)]; }

bool viewnamed(std::string_view name, view& v) {
    for (int i = 0; i < viewcount; ++i)
        if (name == names[i]) {
            v = static_cast<view>(i);
            return true;
        }
    return false;
}

std::string viewnames(const char* between) {
    std::string text;
    for (int i = 0; i < viewcount; ++i) text += std::string(i == 0 ? "" : between) + names[i];
    return text;
}

view nextview(view v) { return static_cast<view>((static_cast<int>(v) + 1) % viewcount); }

bool haslegend(view v) { return v != view::squares && v != view::liquid; }

legend legendof(const world& w, view v) {
    return findlegend(w, v, v == view::neighbours ? neighbourcounts(w) : std::vector<std::int32_t>{});
}

std::string legendnumber(float value) {
    if (!std::isfinite(value)) return "-";
    const float size = std::fabs(value);
    const int decimals = size < 10.0f ? 2 : size < 100.0f ? 1 : 0;
    const float scale = decimals == 2 ? 100.0f : decimals == 1 ? 10.0f : 1.0f;
    const float scaled = value * scale;
    if (!(std::fabs(scaled) < 1.0e15f)) return value < 0 ? "-big" : "big";
    long long n = std::llrint(scaled);
    std::string text = n < 0 ? "-" : "";
    if (n < 0) n = -n;
    std::string digits = std::to_string(n);
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    return text + digits;
}

const std::uint8_t* mapcolour(int index) {
    return colourmap[static_cast<std::size_t>(std::clamp(index, 0, 255))].rgb;
}

void drawwalls(picture& to) {
    const int right = static_cast<int>(boxright), bottom = static_cast<int>(boxbottom);
    fillrect(to, right, 0, picture::width, picture::height, outsidergb);
    fillrect(to, 0, bottom, right, picture::height, outsidergb);
    fillrect(to, 0, 0, right, wallwidth, wallrgb);                                // top
    fillrect(to, 0, 0, wallwidth, bottom, wallrgb);                               // left
    fillrect(to, right - wallwidth, 0, right, bottom, wallrgb);                   // right
    fillrect(to, 0, bottom - wallwidth, right, bottom, wallrgb);                  // floor
}

// A pixel is in a shape when its centre is within half the thickness of the
// segment (or of the disc's centre), in single precision.
void drawobstacles(const std::vector<obstacleshape>& shapes, picture& to) {
    for (const obstacleshape& s : shapes) {
        const float reach = s.thickness / 2;
        if (!(reach > 0.0f) || !std::isfinite(reach)) continue;
        const bool disc = s.what == obstacleshape::kind::disc;
        const float ex = disc ? s.x0 : s.x1, ey = disc ? s.y0 : s.y1;
        const float lox = std::min(s.x0, ex) - reach, hix = std::max(s.x0, ex) + reach;
        const float loy = std::min(s.y0, ey) - reach, hiy = std::max(s.y0, ey) + reach;
        if (!(hix >= 0.0f && lox < picture::width && hiy >= 0.0f && loy < picture::height)) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(lox)));
        const int x1 = std::min(picture::width - 1, static_cast<int>(std::floor(hix)));
        const int y0 = std::max(0, static_cast<int>(std::floor(loy)));
        const int y1 = std::min(picture::height - 1, static_cast<int>(std::floor(hiy)));
        const float dx = ex - s.x0, dy = ey - s.y0;
        const float length2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f - s.x0, py = static_cast<float>(y) + 0.5f - s.y0;
                // The nearest point of the segment: its parameter clamped to [0, 1].
                float t = length2 > 0.0f ? (px * dx + py * dy) / length2 : 0.0f;
                t = std::clamp(t, 0.0f, 1.0f);
                const float ox = px - t * dx, oy = py - t * dy;
                if (ox * ox + oy * oy <= reach * reach)
                    std::memcpy(to.rgb.data() + (static_cast<std::size_t>(y) * picture::width + x) * 3, wallrgb, 3);
            }
    }
}

void drawview(const world& w, view v, const viewextras& extras, picture& to) {
    std::fill(to.rgb.begin(), to.rgb.end(), std::uint8_t{0});
    if (v == view::squares) {
        drawpicture(w, to);
        return;
    }
    if (extras.walls) {
        drawwalls(to);
        drawobstacles(extras.obstacles, to);
    }
    drawobstaclesof(w, to);
    if (v == view::liquid) {
        drawliquid(w, to);
        return;
    }
    const std::vector<std::int32_t> counts = v == view::neighbours ? neighbourcounts(w) : std::vector<std::int32_t>{};
    const legend l = findlegend(w, v, counts);
    drawcoloured(w, v, l, counts, to);
    if (extras.legend) drawlegend(l, to);
}

}  // namespace fluid

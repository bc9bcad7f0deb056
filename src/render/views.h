// The ways of drawing the fluid besides the squares: a liquid surface, and
// the particles coloured by one quantity through a colour map with a legend;
// the box's walls and the obstacles in it. All drawn in memory, for the
// pictures, the window (which shows the picture as a texture) and the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/colourmap.h"
#include "render/picture.h"
#include "sim/world.h"

namespace fluid {

// The views, in the order the menus list them and the V key steps through.
enum class view : std::uint8_t { squares, liquid, speed, density, pressure, neighbours };
inline constexpr int viewcount = 6;

// The view's name in scripts, on the command line and in the menus.
const char* viewname(view v);
// The view called `name`; false for a name of none.
bool viewnamed(std::string_view name, view& v);
// The names joined by `between`: "squares, liquid, ...".
std::string viewnames(const char* between);
// The next view after `v`, the first after the last.
view nextview(view v);

// What a coloured view's legend says: the quantity's name and unit, and the
// range the colour map spans, from the live particles' smallest value to
// their largest (speed and neighbours from zero).
struct legend {
    const char* quantity = "";
    const char* unit = "";
    float lo = 0, hi = 0;
};
// False for the views without a legend (squares, liquid).
bool haslegend(view v);
legend legendof(const world& w, view v);
// `value` as the legend writes it: two decimals below 10, one below 100,
// none from there; the same text on every platform.
std::string legendnumber(float value);

// Something solid in the box, for the walls' colour: a segment of a given
// thickness with round ends, or a disc.
struct obstacleshape {
    enum class kind : std::uint8_t { segment, disc };
    kind what = kind::disc;
    float x0 = 0, y0 = 0;  // a segment's first end, a disc's centre; pixels
    float x1 = 0, y1 = 0;  // a segment's second end
    float thickness = 0;   // a segment's, or a disc's diameter; pixels
};

// The box's walls (as the model has them) onto `to`, and the strips of the
// window outside the box in a darker grey.
void drawwalls(picture& to);
// Every pixel whose centre lies within an obstacle, in the walls' colour.
void drawobstacles(const std::vector<obstacleshape>& shapes, picture& to);

// What a view's frame carries besides the fluid.
struct viewextras {
    bool walls = true;   // the box's walls and the obstacles, under the fluid
    bool legend = true;  // a coloured view's legend, in the strip below the box
    std::vector<obstacleshape> obstacles;
};

// The frame of view `v` onto `to`, which is cleared first. The squares are
// drawpicture's alone, without the extras, as the window always drew them.
void drawview(const world& w, view v, const viewextras& extras, picture& to);

// The liquid's surface alone (liquid.cpp), over what `to` holds.
void drawliquid(const world& w, picture& to);

// `text` in the legend's letters (lowercase, digits, " .-/^()"), `scale`
// picture pixels to a letter's pixel, from (x, y) at its top-left corner;
// returns the width drawn, in pixels.
int drawtext(picture& to, int x, int y, std::string_view text, int scale, const std::uint8_t rgb[3]);
int textwidth(std::string_view text, int scale);

}  // namespace fluid

// The views drawn in memory: the liquid's one body where the squares are
// hundreds, round drops, the legend following the data, the walls and the
// obstacles, and the same bytes on every platform.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/views.h"
#include "sim/scene.h"
#include "support.h"

namespace fluid::testing {
namespace {

class views_ : public simulation {
protected:
    // A pool at rest on the floor: 1,440 particles dropped 8 pixels apart,
    // settled for four seconds.
    void settlepool() {
        block(sim, 4, 602, 120, 12, 8);
        for (int i = 0; i < 240; ++i) runstep();
    }
    picture pic;
};

const std::uint8_t* pixel(const picture& p, int x, int y) {
    return p.rgb.data() + (static_cast<std::size_t>(y) * picture::width + x) * 3;
}

bool dark(const std::uint8_t* c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

struct regioncount {
    long regions = 0, largest = 0, lit = 0;
};

// The connected regions (by edges) of pixels that are not black, inside
// the box's walls.
regioncount regions(const picture& p) {
    const int x0 = 3, y0 = 3, x1 = 997, y1 = 697;
    const int cols = x1 - x0, rows = y1 - y0;
    std::vector<char> seen(static_cast<std::size_t>(cols) * rows, 0);
    regioncount r;
    std::vector<int> todo;
    for (int start = 0; start < cols * rows; ++start) {
        if (seen[static_cast<std::size_t>(start)] || dark(pixel(p, x0 + start % cols, y0 + start / cols))) continue;
        ++r.regions;
        long size = 0;
        seen[static_cast<std::size_t>(start)] = 1;
        todo.assign(1, start);
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            ++size;
            const int x = at % cols, y = at / cols;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= cols || ny[k] >= rows) continue;
                const int next = ny[k] * cols + nx[k];
                if (seen[static_cast<std::size_t>(next)] || dark(pixel(p, x0 + nx[k], y0 + ny[k]))) continue;
                seen[static_cast<std::size_t>(next)] = 1;
                todo.push_back(next);
            }
        }
        r.lit += size;
        if (size > r.largest) r.largest = size;
    }
    return r;
}

TEST(views, names_read_back_and_others_are_refused) {
    for (int i = 0; i < viewcount; ++i) {
        view v = view::squares;
        ASSERT_TRUE(viewnamed(viewname(static_cast<view>(i)), v)) << i;
        EXPECT_EQ(static_cast<int>(v), i);
    }
    for (const char* bad : {"", "Liquid", "water", "squares ", "neighbors"}) {
        view v = view::liquid;
        EXPECT_FALSE(viewnamed(bad, v)) << bad;
        EXPECT_EQ(v, view::liquid) << bad;
    }
    EXPECT_EQ(viewnames(", "), "squares, liquid, speed, density, pressure, neighbours");
    EXPECT_EQ(nextview(view::neighbours), view::squares);
}

TEST_F(views_, a_pool_at_rest_is_one_body_of_liquid_where_the_squares_are_hundreds) {
    settlepool();
    drawview(sim, view::squares, {}, pic);
    const regioncount squares = regions(pic);
    drawview(sim, view::liquid, {}, pic);
    const regioncount liquid = regions(pic);
    EXPECT_GE(squares.regions, 300) << "squares";
    EXPECT_LE(liquid.regions, 3) << "liquid";
    EXPECT_GE(liquid.largest, liquid.lit * 99 / 100);
    // The body covers the pool and its gaps: more pixels than the squares.
    EXPECT_GT(liquid.lit, squares.lit * 2);
}

TEST_F(views_, a_lone_particle_is_a_round_drop) {
    add(500.5f, 300.5f);
    drawview(sim, view::liquid, {}, pic);
    int lit = 0, x0 = picture::width, x1 = -1, y0 = picture::height, y1 = -1;
    for (int y = 250; y < 350; ++y)
        for (int x = 450; x < 550; ++x) {
            if (dark(pixel(pic, x, y))) continue;
            ++lit;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    // Radius 6.5 pixels: about 133 pixels, as wide as high, centred.
    EXPECT_NEAR(lit, 133, 16);
    EXPECT_EQ(x1 - x0, y1 - y0);
    EXPECT_EQ(x0 + x1, 1000);
    EXPECT_EQ(y0 + y1, 600);
}

TEST_F(views_, the_legend_follows_the_data) {
    const float speeds[] = {0.0f, 0.5f, 1.25f, 3.0f};
    for (int scale = 1; scale <= 2; ++scale) {
        restart();
        for (const float s : speeds) add(100 + 50 * s, 300).vx = s * static_cast<float>(scale);
        const legend l = legendof(sim, view::speed);
        EXPECT_EQ(l.lo, 0.0f);
        EXPECT_EQ(l.hi, 3.0f * static_cast<float>(scale));
        EXPECT_STREQ(l.unit, "px/step");
        // The picture's legend writes that range under its colour bar.
        drawview(sim, view::speed, {}, pic);
        const std::string hi = legendnumber(l.hi);
        picture expected = pic;
        const int y = static_cast<int>(boxbottom) + 8 + 14 + 4 + 10 + 4, right = 16 + 256;
        const std::uint8_t white[3] = {215, 218, 225};
        drawtext(expected, right - textwidth(hi, 2), y, hi, 2, white);
        EXPECT_EQ(expected.rgb, pic.rgb) << hi;
    }
    restart();
    add(100, 100).rho = 4.5f;
    add(200, 100).rho = 12.0f;
    const legend density = legendof(sim, view::density);
    EXPECT_EQ(density.lo, 4.5f);
    EXPECT_EQ(density.hi, 12.0f);
}

// A pair's record is held by one of its particles: both count it.
TEST_F(views_, neighbours_are_counted_from_both_ends_of_every_pair) {
    add(300, 300);
    add(310, 300);
    add(320, 300);
    add(600, 300);
    bintosearch();
    legend l = legendof(sim, view::neighbours);
    EXPECT_EQ(l.lo, 0.0f);
    EXPECT_EQ(l.hi, 2.0f);  // the middle one of the three
    // Records the store does not hold (a state copied without its search)
    // are passed over, not read.
    restart();
    add(100, 100).neighborcnt = 5;
    sim.allpoints[0].nbrfirst = 1000;
    sim.allpoints[0].nbrsplit = 5;
    l = legendof(sim, view::neighbours);
    EXPECT_EQ(l.hi, 0.0f);
    drawview(sim, view::neighbours, {}, pic);
}

TEST(views, legend_numbers_are_the_same_text_everywhere) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.0f, "0.00"}, {0.004f, "0.00"}, {0.006f, "0.01"}, {-0.25f, "-0.25"}, {9.994f, "9.99"},
                 {12.34f, "12.3"}, {-150.6f, "-151"}, {1234567.0f, "1234567"}};
    for (const auto& c : cases) EXPECT_EQ(legendnumber(c.value), c.text) << c.value;
}

TEST_F(views_, the_walls_show_in_every_view_but_the_squares) {
    add(500, 300);
    for (int i = 0; i < viewcount; ++i) {
        const view v = static_cast<view>(i);
        drawview(sim, v, {}, pic);
        const bool walls = v != view::squares;
        EXPECT_EQ(!dark(pixel(pic, 999, 300)), walls) << viewname(v) << ": the right wall";
        EXPECT_EQ(!dark(pixel(pic, 500, 699)), walls) << viewname(v) << ": the floor";
        EXPECT_EQ(!dark(pixel(pic, 500, 740)), walls) << viewname(v) << ": below the box";
        EXPECT_TRUE(dark(pixel(pic, 300, 300))) << viewname(v) << ": the empty box";
    }
    viewextras plain;
    plain.walls = false;
    drawview(sim, view::liquid, plain, pic);
    EXPECT_TRUE(dark(pixel(pic, 999, 300)));
}

TEST(views, obstacles_cover_the_pixels_whose_centres_they_hold) {
    picture pic;
    std::vector<obstacleshape> shapes(2);
    shapes[0].what = obstacleshape::kind::disc;
    shapes[0].x0 = 100;
    shapes[0].y0 = 100;
    shapes[0].thickness = 20;
    shapes[1].what = obstacleshape::kind::segment;
    shapes[1].x0 = 300;
    shapes[1].y0 = 400;
    shapes[1].x1 = 400;
    shapes[1].y1 = 400;
    shapes[1].thickness = 6;
    drawobstacles(shapes, pic);
    int disc = 0, segment = 0;
    for (int y = 0; y < picture::height; ++y)
        for (int x = 0; x < picture::width; ++x)
            if (!dark(pixel(pic, x, y))) ++(x < 200 ? disc : segment);
    EXPECT_NEAR(disc, 314, 12);               // pi r^2, r = 10
    EXPECT_NEAR(segment, 100 * 6 + 28, 6);    // the band and its two round ends
    EXPECT_FALSE(dark(pixel(pic, 350, 398)));
    EXPECT_TRUE(dark(pixel(pic, 350, 396)));
    drawobstacles({}, pic);  // none: nothing changes
}

// The same bytes twice, and the same on every platform: a hash of each
// view's picture of the pool, taken where the tests are first run.
TEST_F(views_, pictures_of_every_view_are_the_same_bytes_everywhere) {
    settlepool();
    const std::uint64_t expected[viewcount] = {3634901639305159133u, 11350273343399080554u, 7275989639055139922u,
                                              13367335747744090223u, 17599580067037456879u, 17596538143804169274u};
    for (int i = 0; i < viewcount; ++i) {
        const view v = static_cast<view>(i);
        drawview(sim, v, {}, pic);
        picture again;
        drawview(sim, v, {}, again);
        EXPECT_EQ(pic.rgb, again.rgb) << viewname(v);
        std::uint64_t hash = 1469598103934665603u;  // FNV-1a, 64 bits
        for (const std::uint8_t b : pic.rgb) hash = (hash ^ b) * 1099511628211u;
        EXPECT_EQ(hash, expected[i]) << viewname(v);
    }
}

}  // namespace
}  // namespace fluid::testing

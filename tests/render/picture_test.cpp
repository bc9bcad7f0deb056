// The picture drawn in memory: the pixels a particle's square covers and the
// bytes of its colour, as Mesa's point sprites give them (the window tests
// compare whole frames with the window's own).
#include <cmath>
#include <limits>

#include "render/colour.h"
#include "render/picture.h"
#include "support.h"

namespace fluid::testing {
namespace {

class picture_ : public simulation {
protected:
    picture pic;
};

TEST_F(picture_, colourbyte_clamped_then_rounded_in_single_precision_ties_to_even) {
    struct {
        float in;
        int out;
    } cases[] = {
        {-1.0f, 0}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1.0f, 255}, {1.3f, 255},
        {0.5f, 128},  // 127.5: the tie goes to the even 128
        {0.3f, 76},   // 0.3f * 255 is 76.500003 exactly, 76.5 once rounded to float: even 76
        {1.0f / 255.0f, 1}, {0.998f, 254},
    };
    for (const auto& c : cases) EXPECT_EQ(colourbyte(c.in), c.out) << c.in;
}

struct box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, lit = 0;
};

box litbox(const picture& pic) {
    box b;
    for (int y = 0; y < picture::height; ++y)
        for (int x = 0; x < picture::width; ++x) {
            const std::uint8_t* p = pic.rgb.data() + (static_cast<std::size_t>(y) * picture::width + x) * 3;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            ++b.lit;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
        }
    return b;
}

// The square covers the pixels whose centres lie in [c - 2.5, c + 2.5) in
// window coordinates, which grow upwards: in the picture's rows, growing
// downwards, the bottom edge is in. So a particle at whole pixels covers
// x - 3 .. x + 1 and y - 2 .. y + 2, one at half pixels is centred.
TEST_F(picture_, squares_cover_the_pixels_of_mesas_rule) {
    struct {
        float x, y;
        int x0, x1, y0, y1;
    } cases[] = {
        {100.0f, 200.0f, 97, 101, 198, 202},
        {100.5f, 200.5f, 98, 102, 198, 202},
        {100.25f, 201.0f, 98, 102, 199, 203},
        {100.998f, 200.002f, 98, 102, 198, 202},  // 1/512 from a whole pixel: snapped onto it
        {-1.0f, 400.0f, 0, 0, 398, 402},          // only one column inside the window
        {1025.0f, 766.0f, 1022, 1023, 764, 767},
    };
    for (const auto& c : cases) {
        restart();
        add(c.x, c.y);
        drawpicture(sim, pic);
        const box b = litbox(pic);
        EXPECT_EQ(b.x0, c.x0) << c.x << "," << c.y;
        EXPECT_EQ(b.x1, c.x1) << c.x << "," << c.y;
        EXPECT_EQ(b.y0, c.y0) << c.x << "," << c.y;
        EXPECT_EQ(b.y1, c.y1) << c.x << "," << c.y;
        EXPECT_EQ(b.lit, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
    }
    restart();
    add(-3.0f, 100.0f);
    add(300.0f, 1000.0f);
    add(std::numeric_limits<float>::infinity(), 100.0f);
    drawpicture(sim, pic);
    EXPECT_EQ(litbox(pic).lit, 0) << "off the window, or not finite: nothing";
}

TEST_F(picture_, later_particles_cover_earlier_ones_in_their_colour) {
    add(300.0f, 300.0f).rho = 10.0f;  // full red
    add(300.0f, 300.0f);              // at rest, alone: (0.3, 0.3, 0)
    drawpicture(sim, pic);
    const std::uint8_t* p = pic.rgb.data() + (static_cast<std::size_t>(300) * picture::width + 299) * 3;
    EXPECT_EQ(p[0], 76);
    EXPECT_EQ(p[1], 76);
    EXPECT_EQ(p[2], 0);
}

// The window's copy of the frame (draw.cpp, under Mesa's software
// rasteriser) is drawwindowpixels: every pixel must be drawpicture's, in the
// framebuffer's order and layout, over a fluid of many colours with squares
// overlapping, cut by every edge, and over obstacles; and again after the
// obstacles change, which the kept shapes must notice.
TEST_F(picture_, window_pixels_are_the_pictures_rows_from_the_bottom_as_bgra_words) {
    for (int i = 0; i < 3000; ++i) {
        const float x = -6.0f + static_cast<float>(i % 97) * 10.7f + static_cast<float>(i) * 0.00390625f;
        const float y = -6.0f + static_cast<float>(i / 97) * 25.3f + static_cast<float>(i % 7) * 0.3f;
        point& p = add(x, y);
        p.rho = static_cast<float>(i % 90) * 0.1f;
        p.vx = static_cast<float>(i % 13 - 6) * 0.01f;
        p.vy = static_cast<float>(i % 11 - 5) * 0.008f;
    }
    add(1021.7f, 765.3f);
    add(-2.4f, -2.6f);
    sim.obstacles.addwall(300, 200, 700, 500, 12);
    sim.obstacles.adddisc(100, 650, 40);
    obstaclepixels shapes;
    std::vector<std::uint32_t> words;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) sim.obstacles.adddisc(900, 100, 60);
        drawpicture(sim, pic);
        drawwindowpixels(sim, shapes, words);
        ASSERT_EQ(words.size(), static_cast<std::size_t>(picture::width) * picture::height);
        long differ = 0, obstacle = 0;
        for (int y = 0; y < picture::height; ++y)
            for (int x = 0; x < picture::width; ++x) {
                const std::uint8_t* p = pic.rgb.data() + (static_cast<std::size_t>(y) * picture::width + x) * 3;
                const std::uint32_t want = 0xff000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                                           static_cast<std::uint32_t>(p[1]) << 8 | p[2];
                const std::uint32_t got = words[static_cast<std::size_t>(picture::height - 1 - y) * picture::width + x];
                if (got != want) ++differ;
                if (p[0] == colourbyte(obstaclecolour.red)) ++obstacle;
            }
        EXPECT_EQ(differ, 0) << "round " << round;
        EXPECT_GT(obstacle, 1000) << "round " << round << ": the obstacles show";
    }
}

}  // namespace
}  // namespace fluid::testing

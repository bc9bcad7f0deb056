// The panels' tools: the lines a drag, a click and an erase make, and what
// the fluid sees of the left button under each tool.
#include <gtest/gtest.h>

#include "app/tools.h"
#include "script/scriptedinput.h"
#include "script/writer.h"

namespace fluid::app {
namespace {

// Holds the left button over the frames from (x0, y0) to (x1, y1), then
// lets it go: the line the release makes ("" for none).
std::string drag(toolstate& t, const world& w, int x0, int y0, int x1, int y1) {
    EXPECT_FALSE(t.frame(true, x0, y0, w));
    EXPECT_FALSE(t.frame(true, (x0 + x1) / 2, (y0 + y1) / 2, w));
    EXPECT_FALSE(t.frame(true, x1, y1, w));
    const auto c = t.frame(false, x1 + 50, y1 + 50, w);  // where it is let go does not count
    return c ? script::writeline(*c) : "";
}

TEST(tools, drags_make_walls_and_discs_in_the_window_and_clicks_nothing) {
    world w;
    toolstate t;
    t.current = tool::wall;
    EXPECT_EQ(drag(t, w, 100, 200, 400, 260), "wall 0x1.9p+6 0x1.9p+7 0x1.9p+8 0x1.04p+8 0x1p+3");
    // Beyond the window the ends are kept at its edges.
    EXPECT_EQ(drag(t, w, -30, 700, 1100, 900), "wall 0x0p+0 0x1.5ep+9 0x1p+10 0x1.8p+9 0x1p+3");
    EXPECT_EQ(drag(t, w, 500, 500, 501, 500), "");  // a click
    t.current = tool::disc;
    EXPECT_EQ(drag(t, w, 500, 400, 530, 440), "disc 0x1.f4p+8 0x1.9p+8 0x1.9p+5");
    EXPECT_EQ(drag(t, w, 10, 10, 900, 700), "disc 0x1.4p+3 0x1.4p+3 0x1.9p+7");  // at most 200
    // While dragged, the shape as it would be made.
    EXPECT_FALSE(t.frame(true, 300, 300, w));
    EXPECT_FALSE(t.frame(true, 310, 300, w));
    const auto shown = t.dragged();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->r, 10.0f);
    t.frame(false, 310, 300, w);
    EXPECT_FALSE(t.dragged());
    t.current = tool::pullswirl;
    EXPECT_EQ(drag(t, w, 100, 200, 400, 260), "");
}

TEST(tools, erase_only_where_a_shape_is_touched) {
    world w;
    w.obstacles.adddisc(500, 400, 20);
    toolstate t;
    t.current = tool::erase;
    EXPECT_FALSE(t.frame(true, 100, 100, w));
    const auto c = t.frame(true, 510, 410, w);
    ASSERT_TRUE(c);
    EXPECT_EQ(script::writeline(*c), "erase 0x1.fep+8 0x1.9ap+8");
    EXPECT_FALSE(t.frame(false, 510, 410, w));
}

// The source tool: pressed at the place, dragged for the velocity at
// sourcedrag pixels a pixel per step, held to the sources' range; a click
// is a source at rest. Erase stops the sources within reach once no shape
// is under the pointer.
TEST(tools, the_source_tool_makes_sources_and_erase_stops_them) {
    world w;
    toolstate t;
    t.current = tool::source;
    EXPECT_EQ(drag(t, w, 200, 300, 260, 270), "emit 0x1.9p+7 0x1.2cp+8 0x1.8p+2 -0x1.8p+1 3");
    EXPECT_EQ(drag(t, w, 500, 100, 500, 100), "emit 0x1.f4p+8 0x1.9p+6 0x0p+0 0x0p+0 3");
    EXPECT_EQ(drag(t, w, 1000, 700, -400, -50), "emit 0x1.f4p+9 0x1.5ep+9 -0x1.4p+4 -0x1.4p+4 3");
    EXPECT_FALSE(t.dragged()) << "no shape's outline for a source";
    EXPECT_FALSE(t.frame(true, 100, 100, w));
    EXPECT_FALSE(t.frame(true, 125, 80, w));
    const auto shown = t.draggedsource();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->vx, 2.5f);
    EXPECT_EQ(shown->vy, -2.0f);
    EXPECT_EQ(sourcetext(*shown), "source: 2.5, -2.0 pixels a step (drag 10 pixels for 1)");
    t.frame(false, 125, 80, w);
    EXPECT_FALSE(t.draggedsource());

    ASSERT_EQ(w.emitters.add(300, 300, 0, 1, 3), emitterstatus::ok);
    ASSERT_EQ(w.obstacles.adddisc(305, 300, 4), obstaclestatus::ok);
    t.current = tool::erase;
    EXPECT_FALSE(t.frame(true, 320, 300, w)) << "beyond the source's reach";
    auto c = t.frame(true, 306, 300, w);
    ASSERT_TRUE(c);
    EXPECT_EQ(script::writeline(*c), "erase 0x1.32p+8 0x1.2cp+8");
    applytool(*c, w);
    c = t.frame(true, 306, 300, w);
    ASSERT_TRUE(c);
    EXPECT_EQ(script::writeline(*c), "stop emit 0x1.32p+8 0x1.2cp+8");
    applytool(*c, w);
    EXPECT_TRUE(w.emitters.empty());
    EXPECT_FALSE(t.frame(true, 306, 300, w));
}

TEST(tools, the_fluid_sees_the_left_button_only_as_its_tool_says) {
    script::scriptedinput raw;
    raw.leftdown = 1;
    toolstate t;
    toolinput in(raw, t);
    const struct {
        tool which;
        int left, a;
    } cases[] = {{tool::pullswirl, 1, 0}, {tool::pour, 0, 1}, {tool::wall, 0, 0}, {tool::disc, 0, 0},
                 {tool::erase, 0, 0}, {tool::source, 0, 0}};
    for (const auto& c : cases) {
        t.current = c.which;
        EXPECT_EQ(in.buttondown(button_left) != 0, c.left != 0) << static_cast<int>(c.which);
        EXPECT_EQ(in.keydown(key_a) != 0, c.a != 0) << static_cast<int>(c.which);
    }
    raw.rightdown = 1;
    t.current = tool::wall;
    EXPECT_NE(in.buttondown(button_right), 0);  // the swirl with any tool
}

}  // namespace
}  // namespace fluid::app

// The player: a script's commands carried out frame by frame on the
// simulation.
#include <cstdio>
#include <string>
#include <vector>

#include "script/player.h"
#include "script/reader.h"
#include "sim/world.h"
#include "support.h"

namespace fluid::testing {
namespace {

// A pointer move within a frame reaches the readings from its own on; a move
// the frame did not reach stands from the end of the frame.
TEST(player, pointerat_moves_reach_the_readings_from_theirs_on) {
    const char* text =
        "point 200 200\npoint 200 260\nhold left\npointer 100 230\n"
        "pointer 300 230 at 3\n"  // particle 0 reads 1 and 2, particle 1 reads 3 and 4
        "frames 1\npointer 100 230 at 99\nframes 1\n";
    std::vector<fluid::script::command> script;
    fluid::script::scripterror err;
    ASSERT_TRUE(fluid::script::readscript(text, script, err)) << err.message;
    capturedconsole out;
    world sim;
    stepcontext ctx;
    fluid::script::player play(sim, ctx, script, stdout, out);
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    EXPECT_LT(sim.allpoints[0].fx, 0.0f) << "particle 0 pulled left, to (100, 230)";
    EXPECT_GT(sim.allpoints[1].fx, 0.0f) << "particle 1 pulled right, to (300, 230)";
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    EXPECT_GT(sim.allpoints[0].fx, 0.0f) << "the second frame starts where the first one left the pointer";
    EXPECT_GT(sim.allpoints[1].fx, 0.0f);
    EXPECT_EQ(play.next(), fluid::script::player::result::ended);
}

// A view changes what `picture` draws and nothing in the fluid: the same
// script with and without views dumps the same bytes.
TEST(player, views_change_the_picture_and_not_the_fluid) {
    const char* plain = "block 100 500 30 10 8\nframes 20\npoint 300 100\nframes 20\ndump\n";
    const char* viewed =
        "view liquid\nblock 100 500 30 10 8\nframes 20\nview pressure\npoint 300 100\nview neighbours\nframes 20\n"
        "view squares\nview speed\ndump\n";
    std::string dumps[2];
    view last[2] = {};
    const char* texts[2] = {plain, viewed};
    for (int i = 0; i < 2; ++i) {
        std::vector<fluid::script::command> script;
        fluid::script::scripterror err;
        ASSERT_TRUE(fluid::script::readscript(texts[i], script, err)) << err.message;
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        capturedconsole out;
        world sim;
        stepcontext ctx;
        fluid::script::player play(sim, ctx, script, f, out);
        while (play.next() == fluid::script::player::result::frame) {
        }
        last[i] = play.shown();
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) dumps[i] += static_cast<char>(c);
        std::fclose(f);
    }
    EXPECT_GT(dumps[0].size(), 1000u);
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_EQ(last[0], view::squares);
    EXPECT_EQ(last[1], view::speed);
}

}  // namespace
}  // namespace fluid::testing

namespace fluid::testing {
namespace {

// A source's particles move at its velocity in their first step, whatever
// the velocity's direction, at places that round (200.1) and places that do
// not; a paused frame adds none, a restart keeps the sources, `stop emit`
// near one stops it alone and `clear emitters` the rest.
TEST(player, emitters_give_their_velocity_and_keep_to_their_frames) {
    struct source {
        float x, y, vx, vy;
        int rate;
    };
    const source sources[] = {
        {200.1f, 100, 2.5f, -1.25f, 3}, {600, 150.3f, -7, 0.5f, 2}, {900, 50, 0, 19.75f, 1}, {400, 700, 0, 0, 4}};
    std::string text = "set gravity 0 0\n";
    for (const source& s : sources)
        text += "emit " + std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(s.vx) + " " +
                std::to_string(s.vy) + " " + std::to_string(s.rate) + "\n";
    text += "frames 1\npause\nframes 2\nrestart\nresume\nstop emit 405 700\nframes 1\nclear emitters\nframes 1\n";
    std::vector<fluid::script::command> script;
    fluid::script::scripterror err;
    ASSERT_TRUE(fluid::script::readscript(text, script, err)) << err.message;
    capturedconsole out;
    world sim;
    stepcontext ctx;
    fluid::script::player play(sim, ctx, script, stdout, out);
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    ASSERT_EQ(sim.lastpoint, 3 + 2 + 1 + 4 - 1);
    std::int32_t i = 0;
    for (const source& s : sources) {
        for (int k = 0; k < s.rate; ++k, ++i) {
            const point& p = sim.allpoints[i];
            // Far apart and alone: nothing else moves them in their first step.
            EXPECT_EQ(p.vx, std::stof(std::to_string(s.vx))) << "particle " << i;
            EXPECT_EQ(p.vy, std::stof(std::to_string(s.vy))) << "particle " << i;
        }
    }
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    EXPECT_EQ(sim.lastpoint, 9) << "paused frames add nothing";
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    EXPECT_EQ(sim.lastpoint, 0 + 3 + 2 + 1) << "the start's particle and three sources, the one at (400, 700) stopped";
    ASSERT_EQ(play.next(), fluid::script::player::result::frame);
    EXPECT_EQ(sim.lastpoint, 6);
    EXPECT_EQ(play.next(), fluid::script::player::result::ended);
}

}  // namespace
}  // namespace fluid::testing

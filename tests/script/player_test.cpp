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

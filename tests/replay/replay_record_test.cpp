// The script commands that recordings and pictures brought, through the
// runner: the window's start, pointer moves within a frame, pictures, and
// the recording's own first line.
#include <algorithm>
#include <cstdio>

#include "runner.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "sim/world.h"
#include "support.h"

namespace fluid::testing {
namespace {

using replay_record = replay;

TEST_F(replay_record, new_commands_bad_lines_are_named_and_nothing_runs) {
    const badscript cases[] = {
        {"pointer 1 2 at\n", 1, "N is missing"},
        {"pointer 1 2 by 3\n", 1, "extra word 'by'"},
        {"pointer 1 2 at 0\n", 1, "N '0' is out of range 1.."},
        {"pointer 1 2 at 5 6\n", 1, "extra word '6'"},
        {"pointer 1 2 at 5\npointer 1 2 at 5\n", 2, "after a move at reading 5"},
        {"start 3\n", 1, "extra"},
        {"picture\n", 1, "FILE.png is missing"},
        {"picture frame.jpg\n", 1, "does not end in .png"},
        {"picture /no/such/folder/frame.png\n", 1, "No such file"},
        {"frames 1\npicture /etc/passwd/frame.png\n", 2, "not a folder"},
        {"point 1 1\nrecording 1\n", 2, "before every other"},
        {"recording 2\n", 1, "not known"},
        {"# a recording\nrecording 1\nframes 1\nframes 2", 4, "cut off"},
        {"recording 1", 1, "cut off"},
        {"# a recording\nrecording 1", 2, "cut off"},
    };
    expectrefused(cases);
    // Without `recording 1` a last line without its line end is whole.
    EXPECT_EQ(script("frames 1\nframes 2").status, 0);
}

// The window's start: the same particle as the window program's start scene,
// and the generator goes on from where the scene left it.
TEST_F(replay_record, start_is_the_window_programs_first_particle) {
    random rng;
    world sim;
    startscene(sim, rng);
    char expect[200];
    std::snprintf(expect, sizeof expect, "0 %a %a", static_cast<double>(sim.allpoints[0].x),
                  static_cast<double>(sim.allpoints[0].y));
    const result r = script("start\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(expect, 0), 0u) << r.out;

    const result poured = script("start\nhold a\nframes 2\ndump\n");
    const result again = script("recording 1\nstart\nhold a\nframes 2\ndump\n");
    EXPECT_EQ(poured.out, again.out);
    EXPECT_EQ(std::count(poured.out.begin(), poured.out.end(), '\n'), 13);
}

TEST_F(replay_record, picture_is_a_png_of_the_window_size_written_whole) {
    const std::string png = dir + "/frame.png";
    const result r = script("block 100 100 10 10 6\nframes 5\npicture " + png + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = slurp(png);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // Width and height, big-endian, in the header chunk.
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x04\0\0\0\x03\0", 8));
    EXPECT_NE(std::system(("ls -A '" + dir + "' | grep -q XXXX").c_str()), 0) << "no temporary left";

    // A folder in the picture's place is not replaced, and nothing runs.
    ASSERT_EQ(std::system(("mkdir '" + dir + "/folder.png'").c_str()), 0);
    const result folder = script("point 1 1\ndump\npicture " + dir + "/folder.png\n");
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.out, "");
    EXPECT_NE(folder.err.find("line 3: cannot write the picture"), std::string::npos) << folder.err;
}

TEST_F(replay_record, help_version_and_unknown_options) {
    const result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: fluid2d-replay", 0), 0u);
    EXPECT_NE(help.out.find("picture FILE.png"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("fluid2d-replay ", 0), 0u);
    const result unknown = run("--frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1) << "one line: " << unknown.err;
}

}  // namespace
}  // namespace fluid::testing

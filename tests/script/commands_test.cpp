// The table of commands: what the writer writes reads back as the same
// command, and every command has its place in the help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/commands.h"
#include "script/reader.h"
#include "script/writer.h"

namespace fluid::script {
namespace {

// The last command of `text`, whose other lines set the scene for it.
command readone(const std::string& text) {
    std::vector<command> read;
    scripterror err;
    EXPECT_TRUE(readscript(text + "\n", read, err)) << text << ": " << err.message;
    return read.empty() ? command{} : read.back();
}

// Each line is as the writer writes it: read and written again, it comes
// back to the byte; every row of the table has lines here, with and without
// its optional values.
TEST(commands, written_lines_read_back_as_the_same_command) {
    const char* lines[] = {
        "point 0x1.8p+3 -0x1.4p+1",
        "point 0x1p+0 0x1p+1 0x0p+0",
        "point -0x0p+0 0x1.fffffep+127 -0x1p-149",
        "block 0x1.2cp+8 0x1.f4p+9 40 25 0x1.8p+2",
        "block 0x1.999999999999ap-4 -0x1p+0 0 2147483647 0x1p-60",
        "pointer -2147483648 2147483647",
        "pointer 400 560 at 2147483647",
        "hold a",
        "hold left",
        "release right",
        "hit space",
        "hit escape",
        "frames 0",
        "frames 2147483647",
        "dump",
        "dump decimal",
        "start",
        "picture frame.png",
        "recording 1",
        "pause",
        "resume",
        "step",
        "restart",
        "view squares",
        "view liquid",
        "view neighbours",
        "export vtk frames",
        "export vtk /tmp/frames 5",
        "export csv table.csv",
        "export csv table.csv 2147483647",
        "export off",
        "set gravity 0x0p+0 0x1.1eb852p-5",
        "set gravity -0x1.1eb852p-5 -0x0p+0",
        "set stiffness 0x1.47ae14p-6",
        "set nearstiffness 0x1.333334p-2",
        "set restdensity 0x1.4p+3",
        "set viscosity 0x1.99999ap-3 0x1.99999ap-5",
        "set default",
        "params",
        "wall 0x0p+0 0x1.8p+9 0x1p+10 0x1.2p+8 0x1p+0",
        "disc 0x1.f4p+8 0x1.2cp+8 0x1.9p+7",
        "erase 0x1p-149 0x1.8p+9",
        "clear obstacles",
        "emit 0x1.f4p+8 0x0p+0 -0x1.4p+4 0x1.4p+4 100",
        "emit 0x1p+10 0x1.8p+9 0x1p-149 -0x0p+0 1",
        "stop emit 0x1.f4p+8 0x1.2cp+8",
        "clear emitters",
        "reset",
    };
    std::vector<bool> covered(static_cast<std::size_t>(commands.end() - commands.begin()));
    for (const char* line : lines) {
        // 'resume' and 'step' come after a 'pause', on the script's line 2.
        const std::string word = line;
        const std::string before = word == "resume" || word == "step" ? "pause\n" : "";
        const command c = readone(before + line);
        covered[static_cast<std::size_t>(c.what)] = true;
        EXPECT_EQ(writeline(c), line);
        command again = readone(before + writeline(c));
        EXPECT_TRUE(again == c) << line;
    }
    for (const commanddef& d : commands) EXPECT_TRUE(covered[static_cast<std::size_t>(d.what)]) << d.name;
}

// Commands made in code, as the recorder makes them, are written so that
// they read back as themselves.
TEST(commands, commands_made_in_code_read_back) {
    command moved;
    moved.what = op::pointer;
    moved.px = -5;
    moved.py = 900;
    command within = moved;
    within.at = 7;
    command pour;
    pour.what = op::hold;
    pour.which = key::a;
    command flag;
    flag.what = op::point;
    flag.x = 0.1f;
    flag.hasfy = true;  // FY given as 0
    for (command c : {moved, within, pour, flag}) {
        c.line = 1;
        EXPECT_TRUE(readone(writeline(c)) == c) << writeline(c);
    }
    EXPECT_EQ(writeline(moved), "pointer -5 900");
    EXPECT_EQ(writeline(within), "pointer -5 900 at 7");
    EXPECT_EQ(writeline(flag), "point 0x1.99999ap-4 0x0p+0 0x0p+0");
}

// The help lists every command: by its name at the start of a line, or
// beside the command before it ("hold K / release K").
TEST(commands, every_command_is_in_the_help) {
    const std::string help = commandhelp();
    ASSERT_EQ(help.rfind("Commands, one a line", 0), 0u);
    for (const commanddef& d : commands) {
        const std::string name = d.name;
        const bool atstart = help.find("\n  " + name + " ") != std::string::npos ||
                             help.find("\n  " + name + "\n") != std::string::npos;
        const bool beside = help.find(" / " + name + " ") != std::string::npos;
        EXPECT_TRUE(atstart || beside) << name << " is not in the help:\n" << help;
    }
    EXPECT_EQ(help.back(), '\n');
}

// The reader carries the obstacles out on a set of its own: a shape the box
// cannot take is the line's error, counted after erases, clears and the
// frames after Escape, which never run; a restart keeps them.
TEST(commands, the_obstacle_count_follows_erases_clears_and_the_end) {
    std::string full, walls;
    for (int i = 0; i < 1000; ++i) full += i % 2 == 0 ? "disc 100 100 5\n" : "wall 500 100 600 100 3\n";
    for (int i = 0; i < 500; ++i) walls += "wall 10 10 20 20 1\n";
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {full, true},
        {full + "disc 900 700 1\n", false},
        {full + "restart\ndisc 900 700 1\n", false},
        {full + "erase 900 700\ndisc 900 700 1\n", false},
        {full + "erase 100 104\ndisc 900 700 1\n", true},      // 500 discs go
        {full + "erase 600 101.5\n" + walls, true},  // 500 walls go
        {full + "erase 600 101.5\n" + walls + "disc 1 1 1\n", false},
        {full + "clear obstacles\n" + full, true},
        {full + "hit escape\nframes 1\ndisc 900 700 1\n", true},
    };
    for (const auto& c : cases) {
        std::vector<command> read;
        scripterror err;
        EXPECT_EQ(readscript(c.text, read, err), c.accepted) << c.text.substr(c.text.size() - 60) << err.message;
    }
}

// The particle count the reader checks follows the frames that pour: paused
// frames pour nothing but the steps asked for, and a restart leaves the
// start scene's one particle.
TEST(commands, paused_frames_and_restarts_in_the_particle_count) {
    const std::string full = "block 0 0 46341 46340 1\nhold a\n";  // 41,707 particles short of the most
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {full + "frames 6951\n", true},
        {full + "frames 6952\n", false},
        {full + "pause\nframes 100000\n", true},
        {full + "pause\nstep\nstep\nframes 100000\nresume\nframes 6949\n", true},
        {full + "pause\nstep\nstep\nframes 100000\nresume\nframes 6950\n", false},
        {full + "restart\nblock 0 0 46341 46340 1\n", true},
        {full + "frames 10\nrestart\nrelease a\nblock 0 0 46341 46340 1\nhold a\nframes 6951\n", true},
    };
    for (const auto& c : cases) {
        std::vector<command> read;
        scripterror err;
        EXPECT_EQ(readscript(c.text, read, err), c.accepted) << c.text << err.message;
    }
}

}  // namespace
}  // namespace fluid::script

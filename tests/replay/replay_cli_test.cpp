// fluid2d-replay as a command-line program: what it reads, its exact
// messages, dumps in decimal, and its progress line on a terminal.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner.h"
#include "script/link.h"
#include "tools/replay/progress.h"

namespace fluid::testing {
namespace {

using replay_cli = replay;

// Runs the replay program as a child process and compares its exit status, standard output and
// standard error with the text expected. Most tests go through the fixture's run() with a command
// line or script() with a script's text. Those that need a redirection, a terminal, a resource
// limit or a mount build a shell command and read the messages back from files in dir. Status 2 is
// expected for refused input and failed writes, and 3 for running out of memory. The files err and
// tty in dir are written again by later commands, so their text has to be read before the next
// command runs.
TEST_F(replay_cli, a_script_that_is_not_a_readable_file_is_refused_in_one_line) {
    const result directory = run("'" + dir + "'");
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.out, "");
    EXPECT_EQ(directory.err, "fluid2d-replay: cannot read " + dir + ": Is a directory\n");

    // The shell can open a directory for reading, so this redirection succeeds and the runner
    // meets the error only when it reads. The message must then name standard input, since the
    // runner was given "-" and has no path to show.
    const std::string fromdir = std::string(FLUID_REPLAY_BIN) + " - < '" + dir + "' 2> '" + dir + "/err'";
    const int raw = std::system(fromdir.c_str());
    // std::system gives back a wait status, not an exit code. WIFEXITED comes first because
    // WEXITSTATUS means something only for a process that ended by itself, not by a signal.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2);
    EXPECT_EQ(slurp(dir + "/err"), "fluid2d-replay: cannot read standard input: Is a directory\n");

    const result missing = run("'" + dir + "/none.rp'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "fluid2d-replay: cannot read " + dir + "/none.rp: No such file or directory\n");
}

TEST_F(replay_cli, dash_reads_standard_input) {
    // The key is hit before the last frame because the statistics are written during the frame
    // that follows it. The dump then adds the particles' lines, so both kinds of output are
    // compared.
    const std::string text = "block 300 600 5 5 6\nframes 20\nhit space\nframes 1\ndump\n";
    const result dash = run("-", text);
    ASSERT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.err, "");
    // The same text goes in once through standard input and once as a file, and the two outputs
    // must agree to the byte. The search below makes sure that the report was in them, so two
    // outputs lacking it cannot pass.
    EXPECT_EQ(dash.out, script(text).out);
    EXPECT_NE(dash.out.find("Simulation Statistics"), std::string::npos);
}

// The whole of standard error for each bad script, read from standard input.
TEST_F(replay_cli, messages_name_the_line_and_what_is_wrong) {
    // At 50 characters this word is longer than the 40 that a message quotes. The case below
    // expects the first 40 followed by "...".
    const std::string longword(50, 'x');
    std::string manydiscs;
    for (int i = 0; i < 1000; ++i) manydiscs += "disc 500 300 2\n";
    std::string manyemitters;
    for (int i = 0; i < 100; ++i) manyemitters += "emit 500 300 0 1 1\n";
    struct {
        std::string text, says;
    } cases[] = {
        {"block 1 2 3 4\n", "line 1: 'block' needs X Y COLS ROWS GAP: GAP is missing"},
        {"point\n", "line 1: 'point' needs X Y [FY]: X is missing"},
        {"point 1\n", "line 1: 'point' needs X Y [FY]: Y is missing"},
        {"pointer 3\n", "line 1: 'pointer' needs X Y [at N]: Y is missing"},
        {"hold\n", "line 1: 'hold' needs K: K is missing (a, left or right)"},
        {"hit\n", "line 1: 'hit' needs K: K is missing (space or escape)"},
        {"frames\n", "line 1: 'frames' needs N: N is missing"},
        {"\n# warm up\nframse 3\n", "line 3: unknown command 'framse' (frames?)"},
        {"pont 1 1\n", "line 1: unknown command 'pont' (point?)"},
        {"POINT 1 1\n", "line 1: unknown command 'POINT' (point?)"},
        {"dmp\n", "line 1: unknown command 'dmp' (dump?)"},
        {"relase a\n", "line 1: unknown command 'relase' (release?)"},
        {"export\n", "line 1: 'export' must be followed by its kind (export vtk, export csv, export off)"},
        {"export pdf out.pdf\n", "line 1: 'export' must be followed by its kind (export vtk, export csv, export off)"},
        {"export vtk\n", "line 1: 'export vtk' needs DIR [EVERY]: DIR is missing"},
        {"export vtk frames 0\n", "line 1: EVERY '0' is out of range 1..2147483647"},
        {"export csv table.txt\n", "line 1: the export csv's file name 'table.txt' does not end in .csv"},
        {"export off now\n", "line 1: 'export off' has an extra word 'now' (export off)"},
        {"explode\n", "line 1: unknown command 'explode' (point, block, pointer, hold, release, hit, frames, dump, start, picture, recording, pause, resume, step, restart, view, export vtk, export csv, export off, set, params, wall, disc, erase, clear, emit, stop emit, clear emitters, reset)"},
        {longword + "\n", "line 1: unknown command '" + longword.substr(0, 40) +
                              "...' (point, block, pointer, hold, release, hit, frames, dump, start, picture, recording, pause, resume, step, restart, view, export vtk, export csv, export off, set, params, wall, disc, erase, clear, emit, stop emit, clear emitters, reset)"},
        {"point 1 2 3 4\n", "line 1: 'point' has an extra word '4' (point X Y [FY])"},
        {"frames 1 2\n", "line 1: 'frames' has an extra word '2' (frames N)"},
        {"point 1 1\ndump now\n", "line 2: 'dump' has an extra word 'now' (dump [decimal])"},
        {"point 1x 2\n", "line 1: X '1x' is not a finite number in single precision"},
        {"point 1 \x01\x7f\n", "line 1: Y '\\x01\\x7f' is not a finite number in single precision"},
        {"frames -1\n", "line 1: N '-1' is out of range 0..2147483647"},
        {"block 0 0 2 2.5 1\n", "line 1: ROWS '2.5' is not a decimal integer"},
        {"hold b\n", "line 1: unknown key 'b' (a, left or right)"},
        {"hit a\n", "line 1: unknown key 'a' (space or escape)"},
        {"view\n", "line 1: 'view' needs NAME: NAME is missing (squares, liquid, speed, density, pressure, neighbours)"},
        {"view water\n", "line 1: unknown view 'water' (squares, liquid, speed, density, pressure, neighbours)"},
        {"view liquid squares\n", "line 1: 'view' has an extra word 'squares' (view NAME)"},
        {"block 0 0 65536 32768 1\n",
         "line 1: the script would make 2147483648 particles; at most 2147483647 are possible"},
        {"block 3e38 0 3 1 1e38\n", "line 1: the block reaches beyond the range of single precision"},
        {"step\n", "line 1: 'step' while not paused (a running frame steps anyway)"},
        {"pause\nframes 3\nresume\nstep\n", "line 4: 'step' while not paused (a running frame steps anyway)"},
        {"pause\npause\n", "line 2: 'pause' while paused"},
        {"resume\n", "line 1: 'resume' while not paused"},
        {"pause now\n", "line 1: 'pause' has an extra word 'now' (pause)"},
        // The obstacles: missing, extra, not finite, out of range, too many.
        {"wall 1 2 3 4\n", "line 1: 'wall' needs X0 Y0 X1 Y1 T: T is missing"},
        {"wall 1 2 3 4 5 6\n", "line 1: 'wall' has an extra word '6' (wall X0 Y0 X1 Y1 T)"},
        {"wall 1 2 inf 4 5\n", "line 1: X1 'inf' is not a finite number in single precision"},
        {"wall 1 2 3 4 1e39\n", "line 1: T '1e39' is not a finite number in single precision"},
        {"wall 1 2 3 4 0.5\n", "line 1: T must be from 1 to 400 pixels"},
        {"wall 1 2 3 4 401\n", "line 1: T must be from 1 to 400 pixels"},
        {"wall -1 2 3 4 5\n", "line 1: the shape's points must lie in the window: X from 0 to 1024 and Y from 0 to 768"},
        {"wall 1 2 3 769 5\n", "line 1: the shape's points must lie in the window: X from 0 to 1024 and Y from 0 to 768"},
        {"disc 1 2\n", "line 1: 'disc' needs X Y R: R is missing"},
        {"disc 1 2 3 4\n", "line 1: 'disc' has an extra word '4' (disc X Y R)"},
        {"disc nan 2 3\n", "line 1: X 'nan' is not a finite number in single precision"},
        {"disc 1 2 0.25\n", "line 1: R must be from 0.5 to 200 pixels"},
        {"disc 1 2 200.5\n", "line 1: R must be from 0.5 to 200 pixels"},
        {"disc 1025 2 3\n", "line 1: the shape's points must lie in the window: X from 0 to 1024 and Y from 0 to 768"},
        {"erase 1\n", "line 1: 'erase' needs X Y: Y is missing"},
        {"erase 1 2 3\n", "line 1: 'erase' has an extra word '3' (erase X Y)"},
        {"erase 1 -inf\n", "line 1: Y '-inf' is not a finite number in single precision"},
        {"clear\n", "line 1: 'clear' needs obstacles: obstacles is missing"},
        {"clear walls\n", "line 1: 'clear' has an extra word 'walls' (clear obstacles)"},
        {"clear obstacles now\n", "line 1: 'clear' has an extra word 'now' (clear obstacles)"},
        {manydiscs + "disc 1 1 1\n", "line 1001: the box holds 1000 obstacles already"},
        // The sources: missing, extra, not finite, out of range, too many.
        {"emit 1 2 3 4\n", "line 1: 'emit' needs X Y VX VY RATE: RATE is missing"},
        {"emit 1 2 3 4 5 6\n", "line 1: 'emit' has an extra word '6' (emit X Y VX VY RATE)"},
        {"emit 1 2 nan 4 5\n", "line 1: VX 'nan' is not a finite number in single precision"},
        {"emit 1 2 3 4 0\n", "line 1: RATE '0' is out of range 1..100"},
        {"emit 1 2 3 4 101\n", "line 1: RATE '101' is out of range 1..100"},
        {"emit 1 2 3 4 2.5\n", "line 1: RATE '2.5' is not a decimal integer"},
        {"emit -1 2 3 4 5\n", "line 1: a source must lie in the window: X from 0 to 1024 and Y from 0 to 768"},
        {"emit 1 768.5 3 4 5\n", "line 1: a source must lie in the window: X from 0 to 1024 and Y from 0 to 768"},
        {"emit 1 2 20.5 4 5\n", "line 1: VX and VY must be from -20 to 20 pixels per step"},
        {"emit 1 2 0 -21 5\n", "line 1: VX and VY must be from -20 to 20 pixels per step"},
        {manyemitters + "emit 1 1 1 1 1\n", "line 101: the box holds 100 sources already"},
        {"emit 1 1 1 1 100\nframes 21474837\n",
         "line 2: the script would make 2147483700 particles; at most 2147483647 are possible"},
        {"emit 1 1 1 1 100\nstop emit 1 1\nframes 21474837\n" + manyemitters + "emit 1 1 1 1 1\n",
         "line 104: the box holds 100 sources already"},
        {"stop\n", "line 1: 'stop' must be followed by its kind (stop emit)"},
        {"stop emit 1\n", "line 1: 'stop emit' needs X Y: Y is missing"},
        {"stop emit 1 2 3\n", "line 1: 'stop emit' has an extra word '3' (stop emit X Y)"},
        {"clear emitters now\n", "line 1: 'clear emitters' has an extra word 'now' (clear emitters)"},
    };
    // Equality on the whole of standard error also shows that one message is given and no more.
    // The empty standard output shows that a script refused on a late line has printed nothing
    // from its earlier ones.
    for (const auto& c : cases) {
        const result r = run("-", c.text);
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_EQ(r.err, "fluid2d-replay: standard input: " + c.says + "\n");
    }
    // Read from a file, the same kind of error names the script's path where the cases above have
    // "standard input".
    const result named = script("point 1 1\nblok 0 0 1 1 1\n");
    EXPECT_EQ(named.err, "fluid2d-replay: " + dir + "/script.rp: line 2: unknown command 'blok' (block?)\n");
}

// Every `set` command's missing, extra, non-finite and out-of-range words:
// the message names the value and the parameter's range, and nothing runs.
TEST_F(replay_cli, parameter_lines_name_the_parameter_and_its_range) {
    // The two components have the same range but different names, so a message that blames the
    // wrong one fails. GX errors must quote the first string and GY errors the second.
    const std::string gravity = "(gravity x from -0.035 to 0.035)", gravityy = "(gravity y from -0.035 to 0.035)";
    // Words are checked in order: present, finite in single precision, then in range. The text
    // 1e39 is a fine double but overflows a float, so it is called not finite, not out of range.
    // Gravity has one more rule over both components: (0.03, 0.03) passes each range, yet its
    // length is about 0.0424, above 0.035.
    struct {
        std::string text, says;
    } cases[] = {
        {"set\n", "'set' needs what to set (gravity, stiffness, nearstiffness, restdensity, viscosity, default)"},
        {"set gravty 0 0\n",
         "'set' does not know 'gravty' (gravity, stiffness, nearstiffness, restdensity, viscosity, default)"},
        {"set gravity\n", "'set gravity' needs GX GY: GX is missing " + gravity},
        {"set gravity 0\n", "'set gravity' needs GX GY: GY is missing " + gravityy},
        {"set gravity 0 0 0\n",
         "'set gravity' has an extra word '0' (set gravity GX GY; GX: gravity x from -0.035 to 0.035; GY: gravity y "
         "from -0.035 to 0.035)"},
        {"set gravity nan 0\n", "GX 'nan' is not a finite number in single precision " + gravity},
        {"set gravity 0 inf\n", "GY 'inf' is not a finite number in single precision " + gravityy},
        {"set gravity 0 1e39\n", "GY '1e39' is not a finite number in single precision " + gravityy},
        {"set gravity 0.0350001 0\n", "GX '0.0350001' is out of range " + gravity},
        {"set gravity 0 -0.2\n", "GY '-0.2' is out of range " + gravityy},
        {"set gravity 0.03 0.03\n",
         "gravity (0.03, 0.03) is longer than 0.035 (gravity's length is at most that, each component from -0.035 to "
         "0.035)"},
        {"set stiffness\n", "'set stiffness' needs K: K is missing (stiffness from 0.002 to 0.05)"},
        {"set stiffness 0.001\n", "K '0.001' is out of range (stiffness from 0.002 to 0.05)"},
        {"set stiffness -nan\n", "K '-nan' is not a finite number in single precision (stiffness from 0.002 to 0.05)"},
        {"set stiffness 0.02 1\n",
         "'set stiffness' has an extra word '1' (set stiffness K; K: stiffness from 0.002 to 0.05)"},
        {"set nearstiffness 0.31\n", "KN '0.31' is out of range (near stiffness from 0.02 to 0.3)"},
        {"set nearstiffness\n", "'set nearstiffness' needs KN: KN is missing (near stiffness from 0.02 to 0.3)"},
        {"set restdensity 0\n", "R '0' is out of range (rest density from 2 to 25)"},
        {"set restdensity 10 x\n",
         "'set restdensity' has an extra word 'x' (set restdensity R; R: rest density from 2 to 25)"},
        {"set viscosity 0.1\n", "'set viscosity' needs SIGMA BETA: BETA is missing (viscosity beta from 0 to 0.05)"},
        {"set viscosity -0.1 0\n", "SIGMA '-0.1' is out of range (viscosity sigma from 0 to 0.2)"},
        {"set viscosity 0 0.06\n", "BETA '0.06' is out of range (viscosity beta from 0 to 0.05)"},
        {"set viscosity 0 0x1p+1024\n",
         "BETA '0x1p+1024' is not a finite number in single precision (viscosity beta from 0 to 0.05)"},
        {"set default now\n", "'set default' has an extra word 'now' (set default)"},
        {"params all\n", "'params' has an extra word 'all' (params)"},
    };
    for (const auto& c : cases) {
        // The bad line sits third, between good lines, so the message must count the lines before
        // it. The dump after it would print the particle if the runner passed over the error and
        // went on, which the empty output rules out.
        const result r = run("-", "point 1 1\nframes 1\n" + c.text + "dump\n");
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_EQ(r.err, "fluid2d-replay: standard input: line 3: " + c.says + "\n");
    }
}

// `params` writes the parameters in force as `set` lines that read back
// to the same floats.
TEST_F(replay_cli, params_shows_the_parameters_in_force) {
    // Three listings: before any change, after three sets, and after the reset. Stiffness and near
    // stiffness are left alone and must keep their defaults in the middle one. Rest density 2 and
    // viscosity beta 0.05 lie on the ends of their ranges, so the ends must be accepted.
    const result r = script("params\nset gravity 0.01 -0.03\nset viscosity 0.125 0.05\nset restdensity 2\nparams\n"
                            "set default\nparams\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Nine significant digits are enough to bring any finite float back exactly, which is why
    // 0.035 appears as 0.0350000001. The same string is expected first and last, so `set default`
    // has to restore the very floats of the start.
    const std::string defaults =
        "set gravity 0 0.0350000001\nset stiffness 0.0199999996\nset nearstiffness 0.199999988\n"
        "set restdensity 10\nset viscosity 0 0\n";
    // The listing keeps its own order, gravity first and viscosity last, although the script set
    // viscosity before rest density. 0.125 is a power of two and prints as it was typed, while
    // 0.05 shows the float nearest to it.
    EXPECT_EQ(r.out, defaults +
                         "set gravity 0.00999999978 -0.0299999993\nset stiffness 0.0199999996\n"
                         "set nearstiffness 0.199999988\nset restdensity 2\nset viscosity 0.125 0.0500000007\n" +
                         defaults);
}

// Splits at white space. A run of spaces counts as one gap and an empty line gives no words, so a
// word's index is its column in a dump.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

TEST_F(replay_cli, decimal_dump_gives_back_the_exact_floats) {
    // The block gives 20 x 5 = 100 particles and the point one more. The point's coordinates lie
    // near both ends of what a float holds, and the frames with the pointer held give the others
    // values with full mantissas. No frame runs between the two dumps, so both print the same
    // state.
    const result r = script(
        "block 300 600 20 5 6.3\npoint 1e-7 3.4e38\nframes 40\npointer 400 560\nhold right\nframes 5\n"
        "dump\ndump decimal\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string l; std::getline(lines, l);) all.push_back(l);
    ASSERT_EQ(all.size(), 2u * 101u);
    for (std::size_t i = 0; i < 101; ++i) {
        const std::vector<std::string> hex = words(all[i]), dec = words(all[101 + i]);
        ASSERT_EQ(hex.size(), 14u);
        ASSERT_EQ(dec.size(), 14u);
        // The first and last columns are whole numbers, written alike in both dumps, and can be
        // compared as text. The 12 columns between them are floats and have to be read back first.
        EXPECT_EQ(hex[0], dec[0]);
        EXPECT_EQ(hex[13], dec[13]);
        for (std::size_t f = 1; f < 13; ++f) {
            // A 'p' marks the exponent of a hexadecimal float. Without this check a second dump
            // still in hexadecimal would pass the comparison of values.
            EXPECT_EQ(dec[f].find('p'), std::string::npos) << dec[f];
            const float want = std::strtof(hex[f].c_str(), nullptr), got = std::strtof(dec[f].c_str(), nullptr);
            // A NaN is unequal even to itself, and its sign and payload need not survive being
            // printed, so here it is enough that both are NaN.
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << dec[f];
            } else {
                // The bits are compared, not the values, because 0 and -0 are equal as floats but
                // differ in their sign bit. Copying with memcpy is the defined way to look at a
                // float's bytes.
                std::uint32_t a = 0, b = 0;
                std::memcpy(&a, &want, 4);
                std::memcpy(&b, &got, 4);
                EXPECT_EQ(a, b) << hex[f] << " printed as " << dec[f];
            }
        }
    }

    // Known values, dumped before any frame has changed them. 0.1 prints with the nine digits of
    // its nearest float. -0x1p-140 lies below the smallest normal float, 2^-126, and must come
    // through as a subnormal and not be flushed to 0. The point's third word, -2.5, turns up in
    // column 4, and a point without it has 0 there.
    const result plain = script("point 300 0.1\npoint -0x1p-140 1e9 -2.5\ndump decimal\n");
    EXPECT_EQ(plain.out,
              "0 300 0.100000001 0 0 0 0 300 0.100000001 0 0 0 0 0\n"
              "1 -7.17464814e-43 1e+09 0 -2.5 0 0 -7.17464814e-43 1e+09 0 0 0 0 0\n");
}

// A run of a few seconds, its standard error a terminal (under script(1))
// and then a file: the terminal sees the progress line, rewritten in place
// and erased at the end; the file sees nothing; standard output is the same.
TEST_F(replay_cli, progress_on_a_terminal_only) {
    // A terminal is needed on the runner's standard error, and script(1) provides one. Where it is
    // not installed the test is skipped, not failed.
    if (std::system("script --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    // A run of about four seconds on this machine, whatever its speed (and
    // under sanitizers): 1,000 frames timed first. The margin over the one
    // second that shows progress is wide, since the timing run may be slowed
    // by a burst of load that the long run does not meet.
    const std::string scene = "block 100 400 40 25 6\nframes ";
    // The steady clock cannot jump when the system's time is set, which would spoil the frame
    // count worked out from this measurement.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(script(scene + "1000\n").status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Scales the timed run to about four seconds. If 1,000 frames took 0.5 seconds, 8,000 are run;
    // if they took 2 seconds the result would be 2,000, and the lower limit raises it to 4,000. A
    // slow start can therefore lengthen the run but not cut it below 4,000 frames.
    const auto frames = static_cast<long long>(std::max(4000.0, 1000 * 4.0 / seconds));
    // The extra frame after the key brings the script's total to frames + 1, the number that the
    // progress line is checked for below.
    const std::string rp = write("long.rp", scene + std::to_string(frames) + "\nhit space\nframes 1\ndump\n");
    // The runner's standard output is sent to ttyout inside the quoted command, so only its
    // standard error reaches the terminal. What the terminal shows is copied by script(1) to its
    // own standard output and kept in tty, while its usual log goes to /dev/null. The -e option
    // passes on the runner's exit status; without it the check below would see only that of
    // script(1).
    const std::string cmd = "script -qec \"" + std::string(FLUID_REPLAY_BIN) + " '" + rp + "' > '" + dir +
                            "/ttyout'\" /dev/null > '" + dir + "/tty' 2>&1 < /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string tty = slurp(dir + "/tty");
    // The same script again, now with standard error not a terminal. Its output also serves as the
    // reference for what the run under a terminal wrote to ttyout.
    const result plain = run("'" + rp + "'");
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "") << "no progress when standard error is not a terminal";
    EXPECT_EQ(slurp(dir + "/ttyout"), plain.out);

    // Every line starts with a carriage return and is the progress line;
    // the last one is blanks, which erase it.
    ASSERT_FALSE(tty.empty()) << "no progress shown in a run of over a second";
    // A newline would leave old progress lines standing on the screen. Going back with a carriage
    // return alone lets each text overwrite the one before it.
    EXPECT_EQ(tty.find('\n'), std::string::npos) << tty;
    EXPECT_EQ(tty.front(), '\r');
    EXPECT_EQ(tty.back(), '\r');
    // The text ends with a carriage return, so the search starts one character before it and finds
    // the return that opens the last piece. In "\rframe 9\r       \r" that is the one before the
    // blanks.
    const std::size_t lastshown = tty.rfind('\r', tty.size() - 2);
    // The first character after that return which is not a space must be the final return itself,
    // so there is nothing but blanks between them.
    EXPECT_EQ(tty.find_first_not_of(' ', lastshown + 1), tty.size() - 1) << "the line is erased at the end";
    // Takes the text between the first two carriage returns. The second one's index less 1 is the
    // length, since the text starts at index 1.
    const std::string first = tty.substr(1, tty.find('\r', 1) - 1);
    EXPECT_EQ(first.rfind("frame ", 0), 0u) << first;
    // The total covers all `frames` commands of the script, not just the long one, and 40 x 25
    // gives the 1,000 particles. The frame reached and the rate depend on the machine, so the line
    // is checked in parts and not as a whole.
    EXPECT_NE(first.find(" of " + std::to_string(frames + 1) + ", 1000 particles, "), std::string::npos) << first;
    EXPECT_NE(first.find(" frames/s, "), std::string::npos) << first;
    EXPECT_NE(first.find(" left"), std::string::npos) << first;
}

// A script typed at a terminal: the runner says it is reading one and how
// to end it, on the terminal; from a pipe or a file it says nothing.
TEST_F(replay_cli, standard_input_at_a_terminal_says_how_to_end_it) {
    if (std::system("script --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    // The file stands in for the keyboard: script(1) passes it on to the terminal that the runner
    // reads.
    const std::string typed = write("typed", "point 1 1\nframes 1\ndump\n");
    // No argument at all and a lone "-" both mean standard input, and the notice must appear for
    // either.
    for (const char* args : {"", " -"}) {
        // The time limit turns a runner that keeps waiting for more typing into a failure; without
        // it the whole test program would hang.
        const std::string cmd = "timeout 60 script -qec \"" + std::string(FLUID_REPLAY_BIN) + args + "\" /dev/null < '" + typed +
                                "' > '" + dir + "/tty' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << args;
        const std::string tty = slurp(dir + "/tty");
        // The terminal turns a newline into a carriage return and a newline on output, so the text
        // expected here ends in \r\n although a file would hold a plain \n.
        EXPECT_NE(tty.find("fluid2d-replay: reading a script from standard input: type its lines, then Ctrl-D at the "
                           "start of a line to run it\r\n"),
                  std::string::npos)
            << tty;
        // The start of the dump's line for the point at 1 1: particle 0, then both coordinates as
        // hexadecimal floats, where 0x1p+0 is 1. It is searched for because the terminal's text
        // holds the notice as well.
        EXPECT_NE(tty.find("0 0x1p+0 0x1p+0 "), std::string::npos) << "the script ran: " << tty;
    }
    const result piped = run("-", "point 1 1\nframes 1\ndump\n");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

// Whatever comes in, loading ends cleanly: a line without end stops at the
// longest a line may be, noise at its first bad line, and commands without
// end run out of memory as a run does, status 3 naming the line (here under
// an address-space limit, which the runner keeps to).
TEST_F(replay_cli, loading_ends_cleanly_whatever_comes_in) {
    const std::string bin = FLUID_REPLAY_BIN;
    // This device gives zero bytes without end and no newline. Coming back at all shows that the
    // runner gives up at the length limit and does not look further for the line's end.
    const result zero = run("/dev/zero");
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.err, "fluid2d-replay: /dev/zero: line 1: the line is longer than 65536 bytes, the most a line may "
                        "have\n");
    // Random bytes go wrong at a different place on every run, so only the part of the message
    // before the line number can be fixed.
    const result noise = run("/dev/urandom");
    EXPECT_EQ(noise.status, 2);
    EXPECT_NE(noise.err.find("fluid2d-replay: /dev/urandom: line "), std::string::npos) << noise.err;
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The test for __has_feature stands in an outer #if of its own: a compiler that lacks it could not
// parse the call if both were joined in one condition.
#define FLUID_TEST_SANITIZED 1
#endif
#endif
#if defined(FLUID_REPLAY_EMULATED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    defined(FLUID_TEST_SANITIZED)
    // Sanitizers reserve far more address space than the limits below allow, and under an emulator
    // the limit would bind the emulator too. The two device checks above have already run by now.
    GTEST_SKIP() << "an address-space limit holds only for the runner itself, unsanitized";
#else
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    // Two million commands in 60 MB of address space: the commands in full
    // took over 200 MB.
    std::string dumps;
    // No particle exists, so a dump has no line to print, and what is measured is the storing of
    // commands. 60 MB over two million commands leaves less than 30 bytes for each, the program
    // itself included.
    for (int i = 0; i < 2000000; ++i) dumps += "dump\n";
    write("dumps.rp", dumps);
    // One thread keeps the count of thread stacks down, since every stack takes its share of the
    // limited address space. prlimit replaces itself with the runner, so the status tested below
    // is the runner's own.
    const std::string limited = "prlimit --as=60000000 " + bin + " --threads 1 '" + dir + "/dumps.rp' 2> '" + dir + "/err'";
    int raw = std::system(limited.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir + "/err");
    EXPECT_EQ(slurp(dir + "/err"), "");

    // `yes` repeats a valid command without end, so neither a bad line nor the end of input can
    // stop the loading, only memory. A pipeline's status is that of its last command, here the
    // runner, and `yes` stops once nobody reads from it.
    const std::string endless = "yes 'frames 0' | prlimit --as=80000000 " + bin + " --threads 1 2> '" + dir + "/err'";
    raw = std::system(endless.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 3) << slurp(dir + "/err");
    const std::string err = slurp(dir + "/err");
    // The line at which memory runs out depends on the system, so the message is checked by its
    // start and its end. The last check makes sure that its only newline is the final one.
    EXPECT_EQ(err.rfind("fluid2d-replay: standard input: line ", 0), 0u) << err;
    EXPECT_NE(err.find(": out of memory\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
#endif
}

// How many files in `folder` have names beginning with `prefix`.
int filesbeginning(const std::string& folder, const std::string& prefix) {
    int n = 0;
    // A folder that cannot be opened counts as having no such files. Folders inside it are not
    // entered, and a name equal to the prefix counts too.
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) ++n;
        closedir(d);
    }
    return n;
}

// Output that cannot be written ends the run at the line that wrote it, with
// the file and the system's reason, status 2, and nothing half-written in
// the picture's place. Each case is a shell command line around the runner.
TEST_F(replay_cli, write_failures_name_the_file_and_the_reason) {
    const std::string bin = FLUID_REPLAY_BIN;
    const std::string dumps = write("dumps.rp", "block 300 500 10 10 6\nframes 1\ndump\n");
    const std::string report = write("report.rp", "point 1 1\nhit space\nframes 1\n");
    // A first dump of 1,000 particles is more than a pipe holds: the runner
    // is still writing it when the reader has gone.
    std::string many = "block 300 500 40 25 6\n";
    for (int i = 0; i < 20; ++i) many += "frames 1\ndump\n";
    const std::string big = write("many.rp", many);
    const std::string picture = write("picture.rp", "block 300 500 40 25 6\nframes 1\npicture " + dir + "/p.png\n");
    // An earlier picture with known text, to be found unchanged at the end. The stream is a
    // temporary and closes at the end of this statement, so the text is in the file before a
    // runner starts.
    std::ofstream(dir + "/p.png") << "the picture before";
    // Writes to /dev/full fail for want of space. `--help` and `--version` have no script, so
    // their message names no line. In the pipe, PIPESTATUS[0] picks the runner's status where the
    // shell would give that of `true`, and status 2 also shows that the runner was not killed by
    // the broken pipe's signal. `>&-` starts it with standard output closed. The size limit's
    // signal is ignored, so that the write returns an error instead of ending the process.
    struct {
        std::string command, err;
    } cases[] = {
        {bin + " " + dumps + " > /dev/full",
         "fluid2d-replay: " + dumps + ": line 3: cannot write standard output: No space left on device\n"},
        {bin + " " + report + " > /dev/full",
         "fluid2d-replay: " + report + ": line 3: cannot write standard output: No space left on device\n"},
        {bin + " --help > /dev/full", "fluid2d-replay: cannot write standard output: No space left on device\n"},
        {bin + " --version > /dev/full", "fluid2d-replay: cannot write standard output: No space left on device\n"},
        {"bash -c '" + bin + " " + big + " | true; exit ${PIPESTATUS[0]}'",
         "fluid2d-replay: " + big + ": line 3: cannot write standard output: Broken pipe\n"},
        {bin + " " + dumps + " >&-",
         "fluid2d-replay: " + dumps + ": line 3: cannot write standard output: Bad file descriptor\n"},
        // A file size limit: the picture cannot grow past 1 kB.
        {"sh -c 'ulimit -f 1; trap \"\" XFSZ; exec " + bin + " " + picture + "' > /dev/null",
         "fluid2d-replay: " + picture + ": line 3: cannot write the picture " + dir + "/p.png: File too large\n"},
    };
    for (const auto& c : cases) {
        // The redirection is added outside the quoted shells, so it takes the standard error of
        // everything inside them too. Comparing it whole shows that the shell added no message of
        // its own.
        const int raw = std::system((c.command + " 2> '" + dir + "/err'").c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << c.command << ": status " << raw;
        EXPECT_EQ(slurp(dir + "/err"), c.err) << c.command;
    }
    // Only the last case writes a picture, so these two checks after the loop are about that
    // failed write.
    EXPECT_EQ(slurp(dir + "/p.png"), "the picture before") << "a picture not written leaves the old one";
    // The prefix ends with a dot, so p.png itself is not counted, only names that continue it, as
    // a temporary file beside the picture might.
    EXPECT_EQ(filesbeginning(dir, "p.png."), 0) << "and no temporary file";
}

// A full disk: a file system of 64 kB, filled. Making one takes the right to
// mount (root, in a mount namespace of the test's own).
TEST_F(replay_cli, a_picture_on_a_full_disk_says_so) {
    const std::string full = dir + "/full";
    // The script itself lies in dir, outside the small file system, so it can still be read when
    // that one is full. Only the picture goes there.
    const std::string picture = write("picture.rp", "block 300 500 40 25 6\nframes 1\npicture " + full + "/p.png\n");
    ASSERT_EQ(std::system(("mkdir '" + full + "'").c_str()), 0);
    // The mount is made in a private namespace: it is not seen outside and goes away with its last
    // process, leaving nothing to unmount. Status 99 marks a mount that failed, apart from the
    // runner's own 2. `dd` writes until the space is used up and so ends in an error, which is why
    // a semicolon and not && leads on to the runner.
    const std::string command = "unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=64k fluid2d-test " +
                                full + " || exit 99; dd if=/dev/zero of=" + full +
                                "/filler bs=4k 2>/dev/null; exec " + FLUID_REPLAY_BIN + " " + picture + "' > /dev/null 2> '" +
                                dir + "/err'";
    const int raw = std::system(command.c_str());
    // Three ways of not getting the file system: the shell did not end by itself, the mount was
    // refused, or `unshare` failed and put its own name in the message. The last must be told
    // apart by its text, or it would pass for a failure of the runner.
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) == 99 || slurp(dir + "/err").find("unshare") != std::string::npos)
        GTEST_SKIP() << "no small file system can be mounted here: " << slurp(dir + "/err");
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(slurp(dir + "/err"), "fluid2d-replay: " + picture + ": line 3: cannot write the picture " + full +
                                       "/p.png: No space left on device\n");
}

// A link gives the bytes of the script it carries, however it is given;
// its script's errors name the link's lines.
TEST_F(replay_cli, a_link_runs_its_script_to_the_same_bytes) {
    // The script mixes recording, pointer, a held button, the report and a dump, so many kinds of
    // command have to come through the link unchanged for the outputs to match.
    const std::string text = "recording 1\nstart\nblock 300 600 5 5 6\npointer 320 590\nhold left\nframes 30\n"
                             "release left\nhit space\nframes 1\ndump\n";
    const std::string link = script::makelink(text);
    const result direct = script(text);
    ASSERT_EQ(direct.status, 0) << direct.err;
    // The quotes keep the shell from treating the ? as a pattern. The script is carried after the
    // #, and what stands before it, the query with its own thread count included, must not change
    // the output.
    const std::string url = "'https://example.org/fluid2d/?threads=2#" + link + "'";
    const std::string file = "'" + write("link.txt", "https://example.org/fluid2d/#" + link + "\n") + "'";
    // Four ways in: the bare link, a whole URL, a file that holds a URL, and standard input. The
    // file ends in \n and the input in \r\n, and neither ending may be taken for part of the link.
    // The run with 3 threads must also print the same bytes as the others.
    for (const result& r : {run("--link " + link), run("--link " + url), run("--threads 3 --link-file " + file),
                            run("--link-file -", link + "\r\n")}) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, direct.out);
    }
    // The first line is good and the second bad, so the message has to count lines within the
    // script that was unpacked, with "the link" in the place of a file's name.
    const result badline = run("--link " + script::makelink("frames 2\nblock 1 2\n"));
    EXPECT_EQ(badline.status, 2);
    EXPECT_EQ(badline.out, "");
    EXPECT_EQ(badline.err, "fluid2d-replay: the link: line 2: 'block' needs X Y COLS ROWS GAP: COLS is missing\n");
}

// A bad link, or one given wrong, is refused in one line before anything
// runs.
TEST_F(replay_cli, a_bad_link_is_refused_in_one_line) {
    const std::string link = script::makelink("block 300 600 5 5 6\nframes 20\nhit space\nframes 1\n");
    // Dropping the last six characters leaves the start of the link intact, so it is still known
    // as a link and found to be too short.
    const std::string cut = link.substr(0, link.size() - 6);
    write("cut.txt", cut + "\n");
    // Each text is only a part of the message, because some of them go on with details that depend
    // on the link, such as where the cut data ends. The case with v2 replaces the link's first two
    // characters, which hold its version, and keeps the rest. A script and a link together are
    // refused, as are two links.
    struct {
        std::string args, err;
    } cases[] = {
        {"--link " + cut, "fluid2d-replay: the link is cut: its data ends after "},
        {"--link-file '" + dir + "/cut.txt'", "(in " + dir + "/cut.txt)\n"},
        {"--link-file '" + dir + "/none.txt'", "fluid2d-replay: cannot read the link " + dir +
                                                   "/none.txt: No such file or directory\n"},
        {"--link 'https://example.org/#'", "fluid2d-replay: the link is empty: it holds no script\n"},
        {"--link v2" + link.substr(2), "fluid2d-replay: the link is of version 'v2'"},
        {"--link", "fluid2d-replay: --link needs a URL (see fluid2d-replay --help)\n"},
        {"--link-file", "fluid2d-replay: --link-file needs a FILE (see fluid2d-replay --help)\n"},
        {"--link " + link + " script.rp", "fluid2d-replay: give one of a SCRIPT, --link and --link-file"},
        {"--link " + link + " --link-file -", "fluid2d-replay: give one of a SCRIPT, --link and --link-file"},
    };
    for (const auto& c : cases) {
        const result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // The part is searched for anywhere, since the file's name comes at the end of the message
        // for a cut link. The newline check then holds the whole message to one line.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << " -> " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // A file of any size is read no further than the longest link.
    const result huge = run("--link-file /dev/zero");
    EXPECT_EQ(huge.status, 2);
    EXPECT_NE(huge.err.find("characters long, more than the"), std::string::npos) << huge.err;
}
}  // namespace
}  // namespace fluid::testing

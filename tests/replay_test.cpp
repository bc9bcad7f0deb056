// The headless runner as users call it: exact output, script errors,
// determinism. Runs the real fluid2d-replay binary.
#include "runner.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "support.h"

namespace fluid::testing {
namespace {

// Pouring places particles with random numbers, so equal bytes also require the generator to start
// from the same state in every run.
TEST_F(replay, same_script_same_output_from_file_or_stdin) {
    const std::string text =
        "block 300 600 20 5 6\nframes 30\npointer 400 560\nhold a\nhold left\nframes 20\nrelease left\n"
        "hold right\nhit space\nframes 20\nrelease a\ndump\n";
    const result first = script(text);
    const result second = script(text);
    // No arguments at all: the script is taken from standard input.
    const result piped = run("", text);
    ASSERT_EQ(first.status, 0) << first.err;
    // Three empty or nearly empty outputs would also be equal; the block alone puts in 20 x 5 =
    // 100 particles.
    EXPECT_GT(first.out.size(), 1000u);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.out, piped.out);
}

TEST_F(replay, comments_blanks_tabs_and_crlf) {
    const result r = script("# a scene\r\n\r\n  point\t0x1.8p+3   -2.5 # twelve\r\npoint 1e-3 4 0.5\r\ndump");
    ASSERT_EQ(r.status, 0) << r.err;
    // The values are exact hexadecimal floats: 0x1.8p+3 is 1.5 x 8 = 12, and -0x1.4p+1 is -1.25 x
    // 2 = -2.5. 1e-3 comes back as 0x1.0624dep-10, its nearest single-precision value. The
    // optional third number of a point, 0.5, appears as 0x1p-1. The last dump has no line end and
    // still counts.
    EXPECT_EQ(r.out,
              "0 0x1.8p+3 -0x1.4p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x1.8p+3 -0x1.4p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
              "1 0x1.0624dep-10 0x1p+2 0x0p+0 0x1p-1 0x0p+0 0x0p+0 0x1.0624dep-10 0x1p+2 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n");
}

// Only the first of the two dumps prints, with the particle still where it was put. Ending by
// Escape is a normal end, hence status 0.
TEST_F(replay, escape_ends_the_run_before_the_frame) {
    const result r = script("point 1 1\nhit escape\nframes 0\ndump\nframes 3\ndump\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 0x1p+0 0x1p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x1p+0 0x1p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n")
        << "frames 0 does not see the hit; the next frame ends the run";
}

// The panel's controls in a script: paused frames change nothing (Escape
// still ends the run), each step runs one paused frame's work, and a restart
// is the window's start again, so that what follows is what follows a fresh
// start.
TEST_F(replay, pause_step_and_restart) {
    // The key is still held when this part ends, so a frame that ran by mistake would pour six
    // more particles and change the dump.
    const std::string pouring = "start\npointer 300 200\nhold a\nframes 30\n";
    EXPECT_EQ(script(pouring + "pause\nframes 90\ndump\n").out, script(pouring + "dump\n").out);
    // Steps queue up and each paused frame uses one. The 40 frames run one step, the next 2 run
    // two, which makes the 3 plain frames on the other side; the last step is the frame that sees
    // the space hit.
    EXPECT_EQ(script(pouring + "pause\nstep\nframes 40\nstep\nstep\nframes 2\nhit space\nstep\nframes 1\ndump\n").out,
              script(pouring + "frames 3\nhit space\nframes 1\ndump\n").out);
    EXPECT_EQ(script(pouring + "pause\nstep\nresume\nframes 5\ndump\n").out, script(pouring + "frames 5\ndump\n").out)
        << "a resume drops the steps not yet run";
    // Sets its own pointer and key, so nothing held over from before the restart matters. Its 25
    // frames of pouring draw random numbers, so the comparison also fails if a restart leaves the
    // generator where it was.
    const std::string after = "pointer 500 300\nhold a\nframes 25\nhit space\nframes 1\ndump\n";
    EXPECT_EQ(script(pouring + "frames 5\nrelease a\nrestart\n" + after).out, script("start\n" + after).out);
    // A restart keeps the pause: the 10 frames must do nothing, and it takes the resume to go on.
    EXPECT_EQ(script(pouring + "pause\nrestart\nframes 10\nresume\n" + after).out, script("start\n" + after).out);

    const result escaped = script("start\npause\nhit escape\nframes 5\nresume\ndump\n");
    EXPECT_EQ(escaped.status, 0);
    EXPECT_EQ(escaped.out, "") << "the paused frame that sees Escape ends the run";
}

TEST_F(replay, bad_lines_are_named_and_nothing_runs) {
    // Each row gives a script, the line to be named and a part of the message. Blank and comment
    // lines count. 1e39 fits a double but not a float, and the block at 3e38 with gap 1e38
    // overflows only in its later columns, at 4e38 and 5e38. 65536 x 32768 is 2147483648, one
    // particle too many. The limit is on the sum: 46341 x 46340 + 1 = 2147441941 still fits, 46341
    // more does not. Pouring counts at six a frame, so 400000000 frames would add 2400000000.
    const badscript cases[] = {
        {"point 1 1\ndump\nexplode\n", 3, "unknown command"},
        {"point 1\n", 1, "missing"},
        {"point 1 2 3 4\n", 1, "extra"},
        {"dump now\n", 1, "extra"},
        {"\n\npoint 1x 2\n", 3, "X"},
        {"point nan 2\n", 1, "finite"},
        {"point 1 inf\n", 1, "finite"},
        {"point 1e39 2\n", 1, "finite"},
        {"point 1 2 1e999\n", 1, "FY"},
        {"block 0 0 2 2 1e39\n", 1, "GAP"},
        {"block 3e38 0 3 1 1e38\n", 1, "single precision"},
        {"block 0 0 -1 2 1\n", 1, "COLS"},
        {"block 0 0 2 2.5 1\n", 1, "ROWS"},
        {"frames -1\n", 1, "N"},
        {"frames 2147483648\n", 1, "N"},
        {"frames 0x10\n", 1, "N"},
        {"pointer 2147483648 0\n", 1, "X"},
        {"pointer 0 -2147483649\n", 1, "Y"},
        {"hold space\n", 1, "unknown key"},
        {"release middle\n", 1, "unknown key"},
        {"hit a\n", 1, "unknown key"},
        {"block 0 0 65536 32768 1\n", 1, "2147483647"},
        {"block 0 0 46341 46340 1\npoint 1 1\nblock 0 0 46341 1 1\n", 3, "2147483647"},
        {"hold a\nframes 100\nframes 400000000\n", 3, "2147483647"},
        {"point 1 1\r\n#\r\nPOINT 1 1\r\n", 3, "unknown command"},
    };
    expectrefused(cases);
}

// The same block is refused in the table above. Here the run has ended at the frame before it, so
// its particles would never exist and the script is accepted.
TEST_F(replay, particles_after_escape_do_not_count_towards_the_limit) {
    const result r = script("hit escape\nframes 1\nblock 0 0 65536 32768 1\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(replay, running_out_of_memory_is_reported_not_a_crash) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the cap leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers need more address space than the cap leaves";
#endif
#endif
#if defined(FLUID_REPLAY_EMULATED)
    // The address-space cap binds the emulator as well as the runner; the
    // emulator's own allocations can then fail after the runner has reported.
    GTEST_SKIP() << "the memory cap applies to the emulator too";
#endif
    // The block is valid and below the particle limit, so the script loads and the failure comes
    // while it runs. It asks for 4000 x 4000 = 16 million particles, and the cap of 300000 KiB,
    // about 307 MB, leaves less than 20 bytes for each.
    const std::string path = write("big.rp", "point 1 1\ndump\nblock 0 0 4000 4000 0.01\nframes 1\n");
    // The cap is set in an inner shell so that it doesn't bind the test itself; exec then puts the
    // runner in that shell's place.
    const std::string cmd = "sh -c 'ulimit -v 300000; exec " + std::string(FLUID_REPLAY_BIN) + " " + path + "' > '" +
                            dir + "/out' 2> '" + dir + "/err'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "killed by a signal";
    // Status 3 sets a lack of memory apart from status 2, which bad scripts and command lines
    // give.
    EXPECT_EQ(WEXITSTATUS(raw), 3);
    EXPECT_EQ(slurp(dir + "/err"), "fluid2d-replay: " + path + ": line 3: out of memory\n") << "names the line";
}

TEST_F(replay, command_line_errors) {
    const result two = run("a b");
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.err, "fluid2d-replay: takes one script, not 2 (see fluid2d-replay --help)\n");
    const result missing = run("'" + dir + "/no-such-script.rp'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no-such-script.rp"), std::string::npos);
    EXPECT_EQ(missing.out, "");
}

TEST(pour, six_particles_around_the_pointer_with_a_kick) {
    world sim;
    script::scriptedinput in;
    platform::random rng;
    // Left of zero on purpose: the particles must spread around the pointer as it is, up to 50
    // either way, giving x from -70 to 30 and y from 650 to 750, with no clamping to zero.
    in.px = -20;
    in.py = 700;
    pour(sim, in, rng);
    // lastpoint is the index of the last particle, not the count, so six particles give 5.
    ASSERT_EQ(sim.lastpoint, 5);
    for (std::int32_t i = 0; i <= sim.lastpoint; ++i) {
        const point& p = sim.allpoints[i];
        EXPECT_EQ(p.ID, i);
        EXPECT_GE(p.x, -70.0f);
        EXPECT_LT(p.x, 30.0f);
        EXPECT_GE(p.y, 650.0f);
        EXPECT_LT(p.y, 750.0f);
        EXPECT_EQ(p.fy, 1.0f);
        EXPECT_EQ(p.ox, p.x);
    }
}

TEST(pour, start_scene_is_the_same_every_run) {
    // Two generators, each freshly built; sharing one would give the second scene later numbers
    // from the sequence.
    platform::random first, second;
    world one, two;
    startscene(one, first);
    startscene(two, second);
    const point a = one.allpoints[0];
    const point b = two.allpoints[0];
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(two.lastpoint, 0);
    EXPECT_EQ(b.ID, 0);
    // The start particle gets no kick, unlike a poured one, whose fy is 1.
    EXPECT_EQ(b.fy, 0.0f);
    EXPECT_GE(b.x, 0.0f);
    EXPECT_LT(b.x, 400.0f);
    EXPECT_GE(b.y, 0.0f);
    EXPECT_LT(b.y, 700.0f);
}

TEST(random, range_lies_between_its_bounds_in_either_order) {
    platform::random rng;
    for (int i = 0; i < 10000; ++i) {
        // With the bounds reversed the lower one is still included and the upper one still
        // excluded. Simply scaling from the first bound, 700 - 700u, would return 700 itself for u
        // = 0.
        const double a = rng.range(-50, 50), b = rng.range(700, 0);
        ASSERT_GE(a, -50.0);
        ASSERT_LT(a, 50.0);
        ASSERT_GE(b, 0.0);
        ASSERT_LT(b, 700.0);
    }
}

}  // namespace
}  // namespace fluid::testing

// fluid2d-replay's command line: a table of lines it takes, each giving the
// output of the plain run, and of lines it refuses, each with its exact
// message and status.
#include <string>

#include "runner.h"
#include "exec/workers.h"
#include "script/scenes.h"

namespace fluid::testing {
namespace {

using replay_options = replay;

// Ends in a dump so that the output carries the particles' state after three frames; the taken
// lines are judged by that output alone.
const std::string shortscript = "point 10 20\npoint 12 20\nframes 3\ndump\n";

// Builds the complete message, line end included, because the refused lines compare it byte for
// byte. The upper bound follows the build: workers::most where threads can be started, otherwise
// 1.
std::string badthreads(const std::string& given) {
    return "fluid2d-replay: --threads wants a whole number from 1 to " +
           std::to_string(workers::canthread ? workers::most : 1) + ", not '" + given +
           "' (see fluid2d-replay --help)\n";
}

TEST_F(replay_options, lines_taken_give_the_plain_runs_output) {
    // Single quotes keep the path one argument even when the directory's name holds a space.
    const std::string path = "'" + write("s.rp", shortscript) + "'";
    const result plain = run(path);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // An empty reference would let a row pass that ran nothing, since rows are only compared with
    // it.
    ASSERT_NE(plain.out, "");
    // A repeated --threads still asks for its highest value: "--threads 4 --threads 1" is entered
    // as 4, because the 4 must be acceptable too although the later 1 follows it. "008" is read as
    // decimal 8, not as a malformed octal number. The row with 64 is the largest accepted count;
    // 65 stands among the refused lines.
    struct row {
        std::string args;
        bool fromstdin;
        int threads;  // the most threads the line asks for
    } rows[] = {
        {"--threads 1 " + path, false, 1},
        {"--threads 3 " + path, false, 3},
        {path + " --threads 2", false, 2},
        {"--threads 4 --threads 1 " + path, false, 4},
        {"--threads 008 " + path, false, 8},
        {"--threads 64 " + path, false, 64},
        {"", true, 1},
        {"-", true, 1},
        {"--threads 2 -", true, 2},
        // "--" ends the options: what follows is the script, or "-".
        {"-- " + path, false, 1},
        {"--threads 2 -- " + path, false, 2},
        {"--", true, 1},
        {"-- -", true, 1},
    };
    for (const row& r : rows) {
        // Without threads the limit is 1, so a line asking for more would be refused instead of
        // giving the plain output.
        if (r.threads > 1 && !workers::canthread) continue;
        // Rows that name a file get empty standard input, so a run that read the wrong source
        // could not match the reference.
        const result got = run(r.args, r.fromstdin ? shortscript : "");
        EXPECT_EQ(got.status, 0) << r.args << " -> " << got.err;
        EXPECT_EQ(got.out, plain.out) << r.args;
        EXPECT_EQ(got.err, "") << r.args;
    }
}

TEST_F(replay_options, lines_refused_say_why_in_one_line) {
    const std::string path = "'" + write("s.rp", shortscript) + "'";
    // Words are judged from left to right, so "--frobnicate --help" is refused before the help is
    // reached. After "--" even "--threads" and "--help" are script names, and "-" counts as a
    // script like any other: "a -" makes two. The count 99999999999999999999 lies above the
    // largest 64-bit number, so it must be refused as out of range and not wrap round to something
    // acceptable.
    struct row {
        std::string args, err;
    } rows[] = {
        {"--threads", "fluid2d-replay: --threads needs a count, a whole number from 1 to " +
                          std::to_string(workers::canthread ? workers::most : 1) + " (see fluid2d-replay --help)\n"},
        {"--threads ''", badthreads("")},
        {"--threads 0 " + path, badthreads("0")},
        {"--threads 65 " + path, badthreads("65")},
        {"--threads -1 " + path, badthreads("-1")},
        {"--threads +2 " + path, badthreads("+2")},
        {"--threads 2x " + path, badthreads("2x")},
        {"--threads 1.5 " + path, badthreads("1.5")},
        {"--threads 99999999999999999999 " + path, badthreads("99999999999999999999")},
        {path + " --threads 0", badthreads("0")},
        {"--frobnicate", "fluid2d-replay: unknown option '--frobnicate' (see fluid2d-replay --help)\n"},
        {"-x " + path, "fluid2d-replay: unknown option '-x' (see fluid2d-replay --help)\n"},
        {path + " --frobnicate", "fluid2d-replay: unknown option '--frobnicate' (see fluid2d-replay --help)\n"},
        {"--frobnicate --help", "fluid2d-replay: unknown option '--frobnicate' (see fluid2d-replay --help)\n"},
        {path + " " + path, "fluid2d-replay: takes one script, not 2 (see fluid2d-replay --help)\n"},
        {"a b c", "fluid2d-replay: takes one script, not 3 (see fluid2d-replay --help)\n"},
        {"--threads 2 a -", "fluid2d-replay: takes one script, not 2 (see fluid2d-replay --help)\n"},
        {"-- --threads", "fluid2d-replay: cannot read --threads: No such file or directory\n"},
        {"-- -x.rp", "fluid2d-replay: cannot read -x.rp: No such file or directory\n"},
        {"-- a --help", "fluid2d-replay: takes one script, not 2 (see fluid2d-replay --help)\n"},
    };
    for (const row& r : rows) {
        // Each row has a runnable script waiting on standard input. If a line such as "--threads
        // ''" were accepted by mistake, its dump would show up in the output, which must stay
        // empty.
        const result got = run(r.args, shortscript);
        EXPECT_EQ(got.status, 2) << r.args;
        EXPECT_EQ(got.out, "") << r.args;
        EXPECT_EQ(got.err, r.err) << r.args;
    }
}

// --help and --version answer at once, wherever they stand, unless an
// option before them is refused.
TEST_F(replay_options, help_and_version_answer_where_they_stand) {
    const std::string path = "'" + write("s.rp", shortscript) + "'";
    const std::string usage = run("--help").out;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It also makes sure that the rows below aren't compared with an empty text.
    ASSERT_EQ(usage.rfind("usage: fluid2d-replay [--threads N] [--scene NAME] [--] [SCRIPT | -]\n", 0), 0u);
    const std::string version = run("--version").out;
    ASSERT_EQ(version.rfind("fluid2d-replay ", 0), 0u);
    struct row {
        std::string args;
        // Refers to usage or version above, which outlive the table, so a row holds no copy of the
        // text.
        const std::string& out;
    } rows[] = {
        {path + " --help", usage},
        {"--threads 2 --help", usage},
        {"--help --frobnicate", usage},
        {"--help --version", usage},
        {"--version --help", version},
        {"a b --version", version},
    };
    // The first of --help and --version wins, and what follows it is not judged: "--help
    // --frobnicate" succeeds. "a b --version" succeeds as well, so the number of scripts may be
    // checked only after the options have been read.
    for (const row& r : rows) {
        const result got = run(r.args);
        EXPECT_EQ(got.status, 0) << r.args;
        EXPECT_EQ(got.out, r.out) << r.args;
        EXPECT_EQ(got.err, "") << r.args;
    }
    // The line start, the two-space indent and the space after the name demand an entry of its own
    // for each option; a mention within a sentence of the help would not do.
    for (const char* o : {"--threads N", "--scene NAME", "--scenes", "--link URL", "--link-file FILE", "--help", "--version"})
        EXPECT_NE(usage.find("\n  " + std::string(o) + " "), std::string::npos) << o;
    EXPECT_NE(usage.find("Exit status: 0 done; 2 bad script, link or command line, or a picture, an\nexport or"),
              std::string::npos);
}

}  // namespace
}  // namespace fluid::testing

namespace fluid::testing {
namespace {

// Every scene then a script gives the bytes of the scene's text and the
// script's as one file; --scenes lists each with its first line's
// description; a script after a scene counts its lines as its own.
TEST_F(replay_options, scenes_run_before_the_script_and_are_listed) {
    // Adds no particles itself, so what is dumped comes from the scene. The frame after the hit is
    // needed because a hit is seen only by a following frame.
    const std::string tail = "frames 4\nhit space\nframes 1\ndump\n";
    const std::string path = "'" + write("tail.rp", tail) + "'";
    // Keeps the loop below from passing on an empty or shortened table.
    ASSERT_GE(script::builtinscenecount, 10u);
    std::string listed;
    for (std::size_t i = 0; i < script::builtinscenecount; ++i) {
        const script::scenedef& s = script::builtinscenes[i];
        EXPECT_EQ(std::string(s.text).rfind("# " + std::string(s.about) + "\n", 0), 0u) << s.name;
        // The reference for this scene: its text and the tail joined in one file, run without
        // --scene.
        const result whole = run("'" + write("whole.rp", std::string(s.text) + tail) + "'");
        ASSERT_EQ(whole.status, 0) << s.name << ": " << whole.err;
        // The scene comes first in the run even when its option stands after the script's path.
        for (const std::string& args : {"--scene " + std::string(s.name) + " " + path,
                                        path + " --threads 2 --scene " + std::string(s.name)}) {
            const result got = run(args);
            EXPECT_EQ(got.status, 0) << args << " -> " << got.err;
            EXPECT_EQ(got.out, whole.out) << args;
        }
        // With a scene but no script named, standard input is still read as the script.
        const result fromstdin = run("--scene " + std::string(s.name), tail);
        EXPECT_EQ(fromstdin.out, whole.out) << s.name;
        listed += s.name + std::string(" ");
    }
    const result list = run("--scenes");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, script::scenelist());
    // Pins the column layout: "dambreak" has 8 letters and 3 spaces, so its description starts in
    // column 12.
    EXPECT_NE(list.out.find("\ndambreak   Dam break: "), std::string::npos) << list.out;

    struct row {
        std::string args, text, err;
    } rows[] = {
        {"--scene", "", "fluid2d-replay: --scene needs a NAME (see fluid2d-replay --scenes)\n"},
        {"--scene nowhere " + path, "",
         "fluid2d-replay: unknown scene 'nowhere' (blob, dambreak, doubledam, drop, fountain, funnel, honey, "
         "hourglass, pegs, start)\n"},
        {"--scene pegs -", "frames 1\nwal 1 2 3 4 5\n",
         "fluid2d-replay: standard input: line 2: unknown command 'wal' (wall?)\n"},
        {"--scene start -", "recording 1\nframes 1\n",
         "fluid2d-replay: standard input: line 1: 'recording' must come before every other command\n"},
    };
    for (const row& r : rows) {
        const result got = run(r.args, r.text);
        EXPECT_EQ(got.status, 2) << r.args;
        EXPECT_EQ(got.out, "") << r.args;
        EXPECT_EQ(got.err, r.err) << r.args;
    }
}

}  // namespace
}  // namespace fluid::testing

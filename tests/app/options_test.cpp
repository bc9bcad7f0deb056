// The window program's command line: what parseoptions makes of good lines,
// the one-line message for each bad one, and the program's exit status and
// output for both.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "exec/workers.h"

namespace fluid::testing {
namespace {

// parseoptions on a command line, argv[0] first as a program receives it.
struct parsed {
    // The return value of parseoptions. The tests look at it before they trust opt or why: a
    // refused line is judged by its message, an accepted one by its options.
    bool ok = false;
    app::options opt;
    std::string why;
};

// Builds a writable argv, since parseoptions takes char pointers and not const ones. The text
// vector is filled completely before the first data() is taken: a push that made it grow would
// move the strings and leave earlier pointers dangling.
parsed parse(std::initializer_list<const char*> args) {
    std::vector<std::string> text{"fluid2d"};
    for (const char* a : args) text.emplace_back(a);
    std::vector<char*> argv;
    for (std::string& t : text) argv.push_back(t.data());
    // The null pointer stands at argv[argc], as main receives it, and is not counted: for
    // {"--panel"} the count is 2 while the vector holds three pointers.
    argv.push_back(nullptr);
    parsed p;
    // A marker put in beforehand, so that a refusal which forgot to write its message would show
    // up as "untouched" and fail the comparison with the expected text.
    p.why = "untouched";
    p.ok = app::parseoptions(static_cast<int>(text.size()), argv.data(), p.opt, p.why);
    return p;
}

// The upper bound as the messages print it. It depends on the build: workers::most where threads
// can start, otherwise 1, so the expected texts below follow the build and not a fixed number.
const std::string threadsrange = std::to_string(workers::canthread ? workers::most : 1);

// The whole expected message for a refused count. The word is quoted exactly as given, so
// badthreads(" 3") must show '3' with its leading space and badthreads("") a pair of empty quotes.
std::string badthreads(const std::string& given) {
    return "--threads wants a whole number from 1 to " + threadsrange + ", not '" + given + "' (see fluid2d --help)";
}

// Each row states the expected value of every field in the struct, so an option that also
// disturbed another one would fail. The rows also fix that a repeated option keeps its last value
// (3 then 2 gives 2) and that leading zeros stay decimal (008 gives 8).
TEST(options, good_lines_give_their_options) {
    struct row {
        // The words live in an array that lasts as long as rows, because the rows are initialised
        // in place. Copying a row out would copy the view and not the words.
        std::initializer_list<const char*> args;
        std::string record, play;
        bool readback, panel, help, version;
        // A 0 here means that the line had no --threads. It cannot be confused with a given count,
        // since "--threads 0" is refused in the next test.
        int threads;
    } rows[] = {
        {{}, "", "", false, false, false, false, 0},
        {{"--panel"}, "", "", false, true, false, false, 0},
        {{"--panel", "--panel"}, "", "", false, true, false, false, 0},
        {{"--record", "s.rp"}, "s.rp", "", false, false, false, false, 0},
        {{"--play", "s.rp"}, "", "s.rp", false, false, false, false, 0},
        {{"--play", "-"}, "", "-", false, false, false, false, 0},
        {{"--play", "s.rp", "--readback"}, "", "s.rp", true, false, false, false, 0},
        {{"--readback", "--play", "s.rp"}, "", "s.rp", true, false, false, false, 0},
        // A FILE is the next argument, whatever it looks like.
        {{"--record", "--panel"}, "--panel", "", false, false, false, false, 0},
        {{"--record", "-"}, "-", "", false, false, false, false, 0},
        {{"--threads", "1"}, "", "", false, false, false, false, 1},
        {{"--threads", "3", "--threads", "2"}, "", "", false, false, false, false, 2},
        {{"--threads", "008"}, "", "", false, false, false, false, 8},
        {{"--threads", "64"}, "", "", false, false, false, false, 64},
        {{"--panel", "--threads", "4", "--record", "r.rp"}, "r.rp", "", false, true, false, false, 4},
        // "--" ends the options; the program takes nothing after it.
        {{"--"}, "", "", false, false, false, false, 0},
        {{"--panel", "--"}, "", "", false, true, false, false, 0},
        {{"--record", "--"}, "--", "", false, false, false, false, 0},
        // --help and --version come before the options' combinations.
        {{"--help"}, "", "", false, false, true, false, 0},
        {{"--version"}, "", "", false, false, false, true, 0},
        {{"--record", "a", "--play", "b", "--help"}, "a", "b", false, false, true, false, 0},
        {{"--readback", "--version"}, "", "", true, false, false, true, 0},
    };
    for (const row& r : rows) {
        std::string line;
        for (const char* a : r.args) line += std::string(" ") + a;
        // Where the build cannot start threads, counts above 1 are out of range and would be
        // refused, so those rows are passed over. The row asking for 1 still runs there.
        if (r.threads > 1 && !workers::canthread) continue;
        const parsed p = parse(r.args);
        // A refusal ends the test here, with its message, because the options of a refused line
        // are not worth comparing.
        ASSERT_TRUE(p.ok) << line << " -> " << p.why;
        EXPECT_EQ(p.opt.record, r.record) << line;
        EXPECT_EQ(p.opt.play, r.play) << line;
        EXPECT_EQ(p.opt.readback, r.readback) << line;
        EXPECT_EQ(p.opt.panel, r.panel) << line;
        EXPECT_EQ(p.opt.help, r.help) << line;
        EXPECT_EQ(p.opt.version, r.version) << line;
        EXPECT_EQ(p.opt.threads, r.threads) << line;
    }
}

// Messages are compared whole, not by a part of them. An unknown option is refused even after
// --help, although --help lets a forbidden combination such as --record with --play through in the
// test above.
TEST(options, bad_lines_are_refused_in_one_line) {
    struct row {
        std::initializer_list<const char*> args;
        std::string why;
    } rows[] = {
        {{"--record"}, "--record needs a FILE"},
        {{"--panel", "--scene"}, "--scene needs a NAME (see fluid2d --scenes)"},
        {{"--play"}, "--play needs a FILE"},
        {{"--record", ""}, "--record needs a FILE, not an empty name"},
        {{"--play", ""}, "--play needs a FILE, not an empty name"},
        {{"--threads"}, "--threads needs a count, a whole number from 1 to " + threadsrange + " (see fluid2d --help)"},
        {{"--threads", ""}, badthreads("")},
        {{"--threads", "0"}, badthreads("0")},
        {{"--threads", "65"}, badthreads("65")},
        {{"--threads", "-1"}, badthreads("-1")},
        {{"--threads", "+3"}, badthreads("+3")},
        {{"--threads", " 3"}, badthreads(" 3")},
        {{"--threads", "3x"}, badthreads("3x")},
        {{"--threads", "2.0"}, badthreads("2.0")},
        {{"--threads", "99999999999999999999"}, badthreads("99999999999999999999")},
        {{"--threads", "--panel"}, badthreads("--panel")},
        {{"--frobnicate"}, "unknown option '--frobnicate' (see fluid2d --help)"},
        {{"-"}, "unknown option '-' (see fluid2d --help)"},
        {{"-p"}, "unknown option '-p' (see fluid2d --help)"},
        {{"--help", "--frobnicate"}, "unknown option '--frobnicate' (see fluid2d --help)"},
        {{"s.rp"}, "unexpected argument 's.rp' (see fluid2d --help)"},
        {{"--", "--panel"}, "unexpected argument '--panel' (see fluid2d --help)"},
        {{"--", "--"}, "unexpected argument '--' (see fluid2d --help)"},
        {{""}, "unexpected argument '' (see fluid2d --help)"},
        {{"--record", "a", "--play", "b"}, "--record and --play cannot be used together"},
        {{"--play", "b", "--record", "a"}, "--record and --play cannot be used together"},
        {{"--readback"}, "--readback goes with --play"},
        {{"--readback", "--record", "a"}, "--readback goes with --play"},
        // The first fault is the one named.
        {{"--threads", "0", "--frobnicate"}, badthreads("0")},
        {{"extra", "--threads", "0"}, "unexpected argument 'extra' (see fluid2d --help)"},
    };
    for (const row& r : rows) {
        std::string line;
        // Each word is put in quotes so that an empty argument or a leading space can be seen in a
        // failure's text.
        for (const char* a : r.args) line += std::string(" '") + a + "'";
        const parsed p = parse(r.args);
        EXPECT_FALSE(p.ok) << line;
        EXPECT_EQ(p.why, r.why) << line;
        // The program adds its own "fluid2d: " in front and a newline behind, as the last test of
        // this file expects, so the message itself must hold no line break.
        EXPECT_EQ(p.why.find('\n'), std::string::npos) << line;
    }
}

// A thread count above 1 where the build cannot start threads is refused as
// out of range.
TEST(options, threads_above_one_only_where_threads_can_start) {
    // 2 is the smallest count on which the two kinds of build differ: 1 is in range for both.
    const parsed p = parse({"--threads", "2"});
    EXPECT_EQ(p.ok, workers::canthread) << p.why;
    if (!workers::canthread) {
        EXPECT_EQ(p.why, badthreads("2"));
    }
}

TEST(options, the_usage_names_every_option) {
    const std::string usage = app::usage;
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // text begins with the synopsis, without searching the rest.
    EXPECT_EQ(usage.rfind("usage: fluid2d [--panel] [--view NAME] [--threads N] [--scene NAME]\n"
                          "               [--record FILE | --play FILE [--readback]] [--]\n"
                          "       fluid2d --scenes\n",
                          0),
              0u);
    // Each option must open a line of its own, after a newline and two spaces, and be followed by
    // a space. Its mention in the synopsis does not count, and the bare "--" is not satisfied by
    // the start of "--panel".
    for (const char* o : {"--panel", "--record FILE", "--play FILE", "--readback", "--threads N", "--scene NAME",
                          "--scenes", "--", "--help", "--version"})
        EXPECT_NE(usage.find("\n  " + std::string(o) + " "), std::string::npos) << o;
    EXPECT_NE(usage.find("Exit status: 0 after Escape, 1 without a usable display, 2 for a bad\n"), std::string::npos);
    // The text has to bring its own final newline, since --help is expected to print exactly this
    // string and nothing more.
    EXPECT_EQ(usage.back(), '\n');
}

// --scene takes the next word whatever it is (the program names the
// scenes there are when it is none); --scenes lists them.
TEST(options, scene_and_scenes) {
    struct row {
        std::initializer_list<const char*> args;
        std::string scene;
        bool scenes;
    } rows[] = {
        {{"--scene", "pegs"}, "pegs", false},
        {{"--scene", "pegs", "--scene", "honey"}, "honey", false},
        {{"--scene", "--panel"}, "--panel", false},
        {{"--scenes"}, "", true},
        {{"--scene", "drop", "--play", "s.rp", "--scenes"}, "drop", true},
    };
    // As in parse, all words are stored before their pointers are taken. The options here are
    // scene and scenes, which the first table has no columns for.
    for (const row& r : rows) {
        std::vector<std::string> words = {"fluid2d"};
        for (const char* a : r.args) words.emplace_back(a);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        app::options opt;
        std::string why;
        ASSERT_TRUE(app::parseoptions(static_cast<int>(argv.size()), argv.data(), opt, why)) << why;
        EXPECT_EQ(opt.scene, r.scene);
        EXPECT_EQ(opt.scenes, r.scenes);
    }
}

// The numbers are written out because callers of the program see them and not the names. exitusage
// and exitfile share 2, so the status alone does not tell one from the other.
TEST(options, exit_statuses) {
    EXPECT_EQ(app::exitok, 0);
    EXPECT_EQ(app::exitnodisplay, 1);
    EXPECT_EQ(app::exitusage, 2);
    EXPECT_EQ(app::exitfile, 2);
    EXPECT_EQ(app::exitoutofmemory, 3);
}

#if defined(FLUID_WINDOW_BIN)
// Reads a file's bytes unchanged. One that cannot be opened gives an empty string, the same as an
// empty file.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The program itself, with no display: a bad command line is refused before
// any window is asked for, --help and --version answer without one.
TEST(options, the_program_answers_before_any_window) {
    // mkdtemp writes the directory's name over the X's, so the template must be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/fluid2d-options-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct row {
        // Pasted into a shell command without quotes, so the shell splits it at spaces: "--record
        // a --play b" reaches the program as four arguments.
        const char* args;
        int status;
        std::string out, err;
    } rows[] = {
        {"--help", 0, app::usage, ""},
        {"--version", 0, std::string("fluid2d ") + FLUID_VERSION + "\n", ""},
        {"--frobnicate", 2, "", "fluid2d: unknown option '--frobnicate' (see fluid2d --help)\n"},
        {"--threads 0", 2, "", "fluid2d: " + badthreads("0") + "\n"},
        {"--record a --play b", 2, "", "fluid2d: --record and --play cannot be used together\n"},
        {"--readback", 2, "", "fluid2d: --readback goes with --play\n"},
        {"--play", 2, "", "fluid2d: --play needs a FILE\n"},
        {"here.rp", 2, "", "fluid2d: unexpected argument 'here.rp' (see fluid2d --help)\n"},
    };
    for (const row& r : rows) {
        // Both display variables are taken out of the environment, and the two output streams go
        // to separate files, so text on the wrong stream is noticed. Each row's redirection
        // overwrites the files of the row before.
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(FLUID_WINDOW_BIN) + " " + r.args +
                                " < /dev/null > '" + dir + "/out' 2> '" + dir + "/err'";
        // system returns a wait status and not the exit code: an exit with 2 typically arrives as
        // 512. WEXITSTATUS has a meaning only once WIFEXITED holds, hence the assertion before it.
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << r.args;
        EXPECT_EQ(WEXITSTATUS(raw), r.status) << r.args;
        EXPECT_EQ(slurp(dir + "/out"), r.out) << r.args;
        EXPECT_EQ(slurp(dir + "/err"), r.err) << r.args;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}
#endif

}  // namespace
}  // namespace fluid::testing

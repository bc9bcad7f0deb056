// A fixture that runs the real fluid2d-replay binary in a private directory
// and captures its exit status, standard output and standard error.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fluid::testing {

struct result {
    int status = -1;
    std::string out, err;
};

// A script the runner must refuse: the line its message names and a piece of
// the message.
struct badscript {
    const char* text;
    int line;
    const char* says;
};

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class replay : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fluid2d-replay-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs fluid2d-replay with `args` (already quoted) and stdin from `input`.
    result run(const std::string& args, const std::string& input = "") {
        const std::string in = write("stdin", input);
        const std::string cmd = std::string(FLUID_REPLAY_BIN) + " " + args + " < '" + in + "' > '" + dir +
                                "/out' 2> '" + dir + "/err'";
        result r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(dir + "/out");
        r.err = slurp(dir + "/err");
        return r;
    }
    result script(const std::string& text) { return run("'" + write("script.rp", text) + "'"); }

    // Each script is refused before anything runs: exit 2, nothing on
    // standard output, one line on standard error naming the line.
    template <std::size_t N>
    void expectrefused(const badscript (&cases)[N]) {
        for (const badscript& c : cases) {
            const result r = script(c.text);
            EXPECT_EQ(r.status, 2) << c.text;
            EXPECT_EQ(r.out, "") << c.text;
            EXPECT_NE(r.err.find("line " + std::to_string(c.line) + ":"), std::string::npos) << c.text << " -> " << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << c.text << " -> " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
    }

    std::string dir;
};

}  // namespace fluid::testing

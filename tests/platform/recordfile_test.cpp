// A recording's file after a write that failed half-way (a full disk; here
// the file size limit, which cuts a write short the same way): it ends at
// its last whole line and knows the frames those lines hold.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/recordfile.h"

namespace fluid::testing {
namespace {

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(recordfile, a_write_cut_short_leaves_the_last_whole_line) {
    char folder[] = "/tmp/fluid2d-recordfile-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/rec.rp";
    std::string why;
    auto file = platform::recordfile::create(path, why);
    ASSERT_TRUE(file) << why;

    file->line("recording 1");
    file->line("start");
    file->line("frames 7", 7);
    ASSERT_TRUE(file->flush());
    const std::string first = contents(path);
    ASSERT_EQ(first, "recording 1\nstart\nframes 7\n");

    // Room for 100 bytes in all: the next lines get through in part.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    const auto oldsignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::int64_t frames = 7;
    for (int n = 1; n <= 20; ++n) {
        file->line("pointer " + std::to_string(n * 11) + " 40");
        file->line("frames " + std::to_string(n), n);
    }
    const bool flushed = file->flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldsignal);

    EXPECT_FALSE(flushed);
    EXPECT_EQ(file->failure, "File too large");
    const std::string kept = contents(path);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), '\n') << "a torn line at the end";
    EXPECT_LE(kept.size(), 100u);
    EXPECT_GT(kept.size(), 100u - 20u) << "more than the torn line went";
    EXPECT_EQ(file->written, kept.size());
    // The frames of the `frames N` lines kept.
    std::int64_t counted = 0;
    std::istringstream lines(kept);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("frames ", 0) == 0) counted += std::atoll(l.c_str() + 7);
    EXPECT_EQ(file->heldframes, counted);
    EXPECT_GT(counted, frames);

    // Nothing more is written once it has failed.
    file->line("frames 1", 1);
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(contents(path), kept);
    file.reset();
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace
}  // namespace fluid::testing

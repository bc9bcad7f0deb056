// The panel's Save: a new file written, one already there replaced only by
// a second Save after the panel has said so, and every failure said with
// the file and the reason, leaving no file of its own behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/sessionfile.h"

namespace fluid::app {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class sessionfile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fluid2d-sessionfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }
    std::string dir;
};

TEST_F(sessionfile, a_file_there_is_replaced_only_after_the_panel_says_so) {
    const std::string path = dir + "/s.rp";
    sessionsaver s(path);
    EXPECT_TRUE(s.save("recording 1\nstart\n"));
    EXPECT_FALSE(s.failed);
    EXPECT_EQ(s.message, "Saved 18 bytes to " + path + ".");
    // Saved by this field: saving again replaces it at once.
    EXPECT_TRUE(s.save("recording 1\nstart\nframes 3\n"));
    EXPECT_EQ(slurp(path), "recording 1\nstart\nframes 3\n");

    // Another session's field finds the file there: the first Save says so,
    // the second replaces it; a new name asks again.
    sessionsaver other(path);
    EXPECT_FALSE(other.save("recording 1\nreset\n"));
    EXPECT_FALSE(other.failed);
    EXPECT_EQ(other.message, path + " exists: Save again to replace it.");
    EXPECT_EQ(slurp(path), "recording 1\nstart\nframes 3\n");
    EXPECT_TRUE(other.save("recording 1\nreset\n"));
    EXPECT_EQ(slurp(path), "recording 1\nreset\n");
    other.rename(dir + "/t.rp");
    EXPECT_TRUE(other.message.empty());
    other.rename(path);
    EXPECT_FALSE(other.save("x\n"));
    EXPECT_EQ(slurp(path), "recording 1\nreset\n");
}

TEST_F(sessionfile, failures_are_said_and_leave_nothing_behind) {
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {dir + "/missing/s.rp", "Cannot write " + dir + "/missing/s.rp: No such file or directory"},
        {dir, dir + " is a folder: name a file."},
        {"", "Name a file to save the session in."},
    };
    for (const auto& c : cases) {
        sessionsaver s(c.path);
        EXPECT_FALSE(s.save("recording 1\nstart\n")) << c.path;
        EXPECT_TRUE(s.failed) << c.path;
        EXPECT_EQ(s.message, c.says);
    }
    EXPECT_FALSE(exists(dir + "/missing"));
    // A device that takes no byte: said once there, failed on the second
    // Save with the system's reason.
    if (exists("/dev/full")) {
        sessionsaver s("/dev/full");
        EXPECT_FALSE(s.save("recording 1\nstart\n"));
        EXPECT_FALSE(s.failed);
        EXPECT_FALSE(s.save("recording 1\nstart\n"));
        EXPECT_TRUE(s.failed);
        EXPECT_EQ(s.message, "Cannot write /dev/full: No space left on device");
    }
    // Where nothing may be made here, the home folder.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(defaultsessionpath(), "fluid2d-session.rp");
    ASSERT_EQ(chdir(here), 0);
}

}  // namespace
}  // namespace fluid::app

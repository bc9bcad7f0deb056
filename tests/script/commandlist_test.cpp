// The list a loaded script is held in: every command comes back from it as
// the reader read it, at a few bytes a command; and the reader's limits on
// what a line may be.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/commandlist.h"
#include "script/reader.h"

namespace fluid::script {
namespace {

std::vector<command> unpacked(const commandlist& list) {
    std::vector<command> out;
    command c;
    for (commandlist::cursor at = list.begin(); at.next(c);) out.push_back(c);
    return out;
}

void expectsame(const std::string& name, const std::string& text) {
    std::vector<command> full;
    commandlist list;
    scripterror err, listerr;
    ASSERT_TRUE(readscript(text, full, err)) << name << ": line " << err.line << ": " << err.message;
    ASSERT_TRUE(readscript(text, list, listerr)) << name;
    ASSERT_EQ(list.size(), full.size()) << name;
    const std::vector<command> back = unpacked(list);
    for (std::size_t i = 0; i < full.size(); ++i) ASSERT_TRUE(back[i] == full[i]) << name << ": command " << i;
    EXPECT_TRUE(unpacked(commandlist(full)) == full) << name << ": from commands in full";
}

// Every command with and without its optional values, values at the edges
// of their ranges, lines far apart, and the goldens' scripts.
TEST(commandlist, gives_back_every_command_as_read) {
    expectsame("every command",
               "point 0x1.8p+3 -0x1.4p+1\npoint 1 2 0\npoint -0 3.4028234e38 -1e-45\n"
               "block 300 500 40 25 6\nblock 0.1 -1 0 2147483647 1e-18\n"
               "pointer -2147483648 2147483647\npointer 1 2 at 1\npointer 400 560 at 2147483647\n"
               "hold a\nrelease a\nhold left\nrelease right\nhit space\n\n\n# far below\n" +
                   std::string(300, '\n') +
                   "frames 0\nframes 2147483647\ndump\ndump decimal\nstart\npicture frame.png\n"
                   "picture " + std::string(70000 / 2, 'x') + ".png\npause\nstep\nresume\nrestart\nhit escape\n");
    expectsame("a recording", "recording 1\nstart\nframes 3\nhold a\npointer 4 5 at 2\nframes 1\n");
    const std::filesystem::path golden(FLUID_GOLDEN_DIR);
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(golden.parent_path() / "golden")) {
        if (entry.path().extension() != ".rp") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        expectsame(entry.path().filename().string(), s.str());
        ++scripts;
    }
    EXPECT_GT(scripts, 0);
}

// A million commands take a few megabytes: two bytes a `dump` (its op and
// its line's distance from the last), three a `frames 0`, four a short
// `pointer`.
TEST(commandlist, holds_a_few_bytes_a_command) {
    const struct {
        const char* line;
        std::size_t bytes;
    } cases[] = {{"dump\n", 2}, {"frames 0\n", 3}, {"pointer 10 -20\n", 4}};
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < 1000000; ++i) text += c.line;
        commandlist list;
        scripterror err;
        ASSERT_TRUE(readscript(text, list, err)) << err.message;
        EXPECT_EQ(list.size(), 1000000u);
        EXPECT_LE(list.bytes(), c.bytes * 1000000 + 65536) << c.line;
    }
}

// A line may hold 65536 bytes, its line end aside; one more is refused,
// naming the line and the limit. An editor's byte-order mark at the start
// of the script is no part of its first line, and nothing elsewhere.
TEST(reader, limits_a_line_and_takes_a_byte_order_mark_at_the_start) {
    const std::string longest = "#" + std::string(longestline - 1, 'x');
    const struct {
        std::string text;
        bool accepted;
        int line;
        const char* says;
    } cases[] = {
        {longest + "\n", true, 0, ""},
        {longest + "\r\n", true, 0, ""},
        {"dump\n" + longest + "x\n", false, 2,
         "the line is longer than 65536 bytes, the most a line may have"},
        {"dump\n" + longest + "x", false, 2, "the line is longer than 65536 bytes"},
        {"\xEF\xBB\xBFstart\nframes 1\n", true, 0, ""},
        {"\xEF\xBB\xBF\n", true, 0, ""},
        {"\xEF\xBB\xBFrecording 1\nstart\n", true, 0, ""},
        {"start\n\xEF\xBB\xBF" "dump\n", false, 2, "unknown command '\\xef\\xbb\\xbfdump'"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFstart\n", false, 1, "unknown command '\\xef\\xbb\\xbfstart'"},
    };
    for (const auto& c : cases) {
        std::vector<command> out;
        scripterror err;
        EXPECT_EQ(readscript(c.text, out, err), c.accepted) << c.text.substr(0, 40) << ": " << err.message;
        if (c.accepted) continue;
        EXPECT_EQ(err.line, c.line) << c.text.substr(0, 40);
        EXPECT_NE(err.message.find(c.says), std::string::npos) << err.message;
    }
}

}  // namespace
}  // namespace fluid::script

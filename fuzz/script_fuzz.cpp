// libFuzzer target for the replay script reader.
//
// Every input must be read without a crash, a hang or a sanitizer report.
// A rejected script must name a line that exists, and every line before it
// must be a valid script on its own (the reader stops at the first bad line).
// An accepted script must list its commands in line order, each of which the
// writer writes as a line that reads back as the same command; when it is small
// it is also run for its few frames, twice, with identical output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "script/player.h"
#include "script/reader.h"
#include "script/writer.h"
#include "sim/console.h"
#include "sim/scene.h"
#include "statecheck.h"

namespace {

using namespace fluid;

// Bounds on what an accepted script may ask before it is run, so that one
// input costs milliseconds: a stack of 256 particles is 32,640 pairs a frame.
constexpr std::int64_t runparticles = 256;
constexpr std::int64_t runframes = 48;
constexpr std::int64_t rundumps = 8;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "script_fuzz: %s\n", what);
        std::abort();
    }
}

// Lines as the reader counts them: a final line without a line feed counts.
std::int64_t linecount(std::string_view text) {
    std::int64_t n = 0;
    for (char c : text) n += c == '\n';
    if (!text.empty() && text.back() != '\n') ++n;
    return n;
}

// The text of lines 1 .. n - 1, each with its line feed.
std::string_view before(std::string_view text, int n) {
    std::size_t pos = 0;
    for (int line = 1; line < n; ++line) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) return text;
        pos = end + 1;
    }
    return text.substr(0, pos);
}

bool small(const std::vector<script::command>& script) {
    std::int64_t particles = 0, frames = 0, dumps = 0;
    bool adown = false;
    for (const script::command& c : script) {
        switch (c.what) {
            case script::op::point: ++particles; break;
            case script::op::block: particles += static_cast<std::int64_t>(c.cols) * c.rows; break;
            case script::op::hold:
            case script::op::release:
                if (c.which == script::key::a) adown = c.what == script::op::hold;
                break;
            case script::op::frames:
                frames += c.n;
                if (adown) particles += static_cast<std::int64_t>(c.n) * pourcount;
                break;
            case script::op::dump: ++dumps; break;
            case script::op::start: ++particles; break;
            // A picture or an export writes files wherever its path says:
            // never run one.
            case script::op::picture:
            case script::op::exportvtk:
            case script::op::exportcsv: return false;
            default: break;
        }
        if (particles > runparticles || frames > runframes || dumps > rundumps) return false;
    }
    return true;
}



}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<script::command> script;
    script::scripterror err;
    if (!script::readscript(text, script, err)) {
        check(err.line >= 1 && err.line <= linecount(text), "a rejection names a line outside the script");
        check(!err.message.empty(), "a rejection without a message");
        check(script.empty(), "a rejected script left commands behind");
        std::vector<script::command> prefix;
        script::scripterror perr;
        check(script::readscript(before(text, err.line), prefix, perr), "a line before the bad one is bad too");
        return 0;
    }
    int last = 0;
    for (const script::command& c : script) {
        check(c.line > last && c.line <= linecount(text), "a command's line number is out of order");
        last = c.line;
        // Written, a command reads back as itself. Past the frame that sees
        // Escape nothing is made, so a block there may ask for more particles
        // than a script can make: it is read back in such a place; 'resume'
        // and 'step' are read back after a 'pause'.
        const bool afterpause = c.what == script::op::resume || c.what == script::op::step;
        const std::string lead = c.what == script::op::block ? "hit escape\nframes 1\n" : afterpause ? "pause\n" : "";
        const std::size_t lines = c.what == script::op::block ? 3u : afterpause ? 2u : 1u;
        std::vector<script::command> back;
        script::scripterror berr;
        check(script::readscript(lead + script::writeline(c) + "\n", back, berr) && back.size() == lines,
              "a written command does not read back");
        back.back().line = c.line;
        check(back.back() == c, "a written command reads back as another");
    }
    if (small(script)) check(statecheck::replayoutput(script) == statecheck::replayoutput(script), "two runs of the same script differ");
    return 0;
}

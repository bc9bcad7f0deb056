// The replay script: reading and checking, before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fluid::script {

enum class op { point, block, pointer, hold, release, hit, frames, dump, start, picture, recording };
enum class key { a, left, right, space, escape };

struct command {
    op what = op::dump;
    int line = 0;
    // point: x, y and, when hasfy, fy.
    float x = 0, y = 0, fy = 0;
    bool hasfy = false;
    // block: origin and gap as read, counts.
    double bx = 0, by = 0, gap = 0;
    std::int32_t cols = 0, rows = 0;
    // pointer: position; frames: count in n.
    std::int32_t px = 0, py = 0;
    std::int32_t n = 0;
    // pointer: 0 to move it before the next frame, or the pointer reading of
    // the next frame (from 1) from which on it stands at (px, py).
    std::int32_t at = 0;
    key which = key::a;
    // picture: the file to write.
    std::string path;
    // dump: decimal (nine significant digits) instead of exact hex.
    bool decimal = false;
};

struct scripterror {
    int line = 0;
    std::string message;
};

// Most particles a script may make: IDs and counts are 32-bit signed.
inline constexpr std::int64_t maxparticles = 2147483647;

// Reads the whole script. On success fills `out` and returns true; on the
// first bad line fills `err` and returns false.
bool readscript(std::string_view text, std::vector<command>& out, scripterror& err);

}  // namespace fluid::script

// The replay script: reading and checking, before anything runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/commands.h"

namespace fluid::script {

struct scripterror {
    int line = 0;
    std::string message;
};

// Reads the whole script. On success fills `out` and returns true; on the
// first bad line fills `err` and returns false.
bool readscript(std::string_view text, std::vector<command>& out, scripterror& err);

// A script read a line at a time, each line checked against the lines
// before it as readscript checks a whole script: for callers that carry out
// each line as it comes (the library).
class linereader {
public:
    // Reads line `number`: true, with its command appended to `out` (none
    // for a blank or comment line), or false with `err` set and the checks'
    // state as before the line.
    bool line(int number, std::string_view text, std::vector<command>& out, scripterror& err);
    // What the checks carry from one line to the next.
    scriptstate state;
};

// Checks `c`, a command made by a caller rather than read from a line,
// against the commands before it (its row's own check, and whether it may
// come where it does). Returns false with the reason in `why`.
bool checkcommand(scriptstate& state, const command& c, std::string& why);

}  // namespace fluid::script

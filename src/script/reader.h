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

}  // namespace fluid::script

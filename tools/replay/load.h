// A script from a file, read and checked as fluid-replay reads it, for the
// window program's --play.
#pragma once

#include <string>
#include <vector>

#include "tools/replay/script.h"

namespace fluid::replay {

// Reads, checks and, for its pictures, checks the folders of the script at
// `path`, or on standard input for "-". On failure returns false with the message fluid-replay gives
// ("PATH: line N: ..." or "cannot read PATH: ...") in `message`.
bool loadscript(const std::string& path, std::vector<command>& out, std::string& message);

}  // namespace fluid::replay

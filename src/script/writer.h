// Commands written as script lines, as the reader reads them back.
#pragma once

#include <string>

#include "script/commands.h"

namespace fluid::script {

// The line, without its line end, that reads back as `c` (its line number
// aside): the name and the values its row takes, coordinates in exact
// hexadecimal, the optional values when any of them is set.
std::string writeline(const command& c);

}  // namespace fluid::script

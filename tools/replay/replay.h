// Runs a checked replay script on the simulation, headless.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/console.h"
#include "tools/replay/script.h"

namespace fluid::replay {

// Starts from the empty scene and runs `script`; dumps go to `dumpto`, the
// report to `out`. Returns when the script ends or a frame sees Escape.
void run(const std::vector<command>& script, std::FILE* dumpto, platform::console& out);

// One line per live particle, as the `dump` command writes it.
void dump(std::FILE* to);

}  // namespace fluid::replay

// The frame loop in its three forms: the user's session, the same recorded,
// and a script played before the user takes over.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/random.h"
#include "platform/recordfile.h"
#include "platform/window.h"
#include "script/reader.h"

namespace fluid::app {

// From the start scene until Escape; every frame's input written to
// `recording` when there is one. Returns the exit status.
int livesession(platform::window& win, platform::console& out, platform::random& rng, platform::recordfile* recording,
                const std::string& recordpath);

// The script's frames at the window's pace, then the user's. Returns the
// exit status.
int playsession(platform::window& win, platform::console& out, const std::vector<script::command>& script,
                const std::string& scriptpath, bool readback);

}  // namespace fluid::app

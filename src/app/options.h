// The window program's command line.
#pragma once

#include <string>

#include "render/views.h"

namespace fluid::app {

struct options {
    std::string record;  // --record FILE: the session written as a replay script
    std::string play;    // --play FILE: the window runs this script first
    bool readback = false;  // --readback: a played script's pictures come from the window
    int threads = 0;        // --threads N: the step's threads (0: the default)
    bool panel = false;     // --panel: the figures, the report and the controls on screen
    view shown = view::squares;  // --view NAME: how the fluid is drawn at the start
    std::string scene;   // --scene NAME: the box starts on that scene
    bool scenes = false; // --scenes: list them
    bool help = false, version = false;
};

// Exit statuses: Escape; no usable display; a bad command line or script
// (exitusage) or a file that cannot be written (exitfile); out of memory.
inline constexpr int exitok = 0;
inline constexpr int exitnodisplay = 1;
inline constexpr int exitusage = 2;
inline constexpr int exitfile = 2;
inline constexpr int exitoutofmemory = 3;

// Reads argv. On a bad command line returns false and says why, on one line,
// in `why`.
bool parseoptions(int argc, char** argv, options& out, std::string& why);

extern const char* const usage;

}  // namespace fluid::app

// A script from a file or standard input, read and checked before anything
// runs: by fluid2d-replay, and by the window program's --play.
#pragma once

#include <string>
#include <vector>

#include "script/reader.h"

namespace fluid::script {

// How messages name the script at `path`: the path, or "standard input" for "-".
std::string scriptname(const std::string& path);

// Reads and checks the script at `path`, or on standard input for "-", and
// the folders of its pictures. On failure returns false with the message
// ("NAME: line N: ..." or "cannot read NAME: REASON") in `message`.
bool loadscript(const std::string& path, std::vector<command>& out, std::string& message);

// Checks, before anything runs, that every picture's and CSV export's
// folder, and every VTK export's folder itself, exists and takes new files,
// and that no picture or CSV file would replace a folder. Returns false,
// with `err` naming the first bad line, when one does not.
bool checkpictures(const std::vector<command>& script, scripterror& err);

}  // namespace fluid::script

// A script from a file or standard input, read and checked before anything
// runs: by fluid2d-replay, and by the window program's --play.
#pragma once

#include <string>
#include <vector>

#include "script/commandlist.h"
#include "script/reader.h"
#include "script/scenes.h"

namespace fluid::script {

// How messages name the script at `path`: the path, or "standard input" for "-".
std::string scriptname(const std::string& path);

enum class loadresult {
    ok,
    bad,          // the script is bad or cannot be read
    outofmemory,  // its commands take more memory than there is
};

// Reads and checks the script at `path`, or on standard input for "-", a
// piece at a time (what it holds is its commands, never its whole text),
// and the folders of its pictures. On failure `out` is empty and `message`
// says why: "NAME: line N: ...", "cannot read NAME: REASON", or, out of
// memory, "NAME: line N: out of memory".
// With a `scene`, its commands come first and the script's go on from
// them, its lines counted from 1 as its own (a `recording` line must then
// come before the scene's, which it cannot: a recording holds its scene).
loadresult loadscript(const std::string& path, commandlist& out, std::string& message,
                      const scenedef* scene = nullptr);
// The same for a script's whole `text` (a link's), named `name` in the
// messages.
loadresult loadscripttext(const std::string& text, const std::string& name, commandlist& out, std::string& message,
                          const scenedef* scene = nullptr);
// The same into commands in full, for the tests (false unless ok).
bool loadscript(const std::string& path, std::vector<command>& out, std::string& message,
                const scenedef* scene = nullptr);

// Checks, before anything runs, that every picture's and CSV export's
// folder, and every VTK export's folder itself, exists and takes new files,
// and that no picture or CSV file would replace a folder. Returns false,
// with `err` naming the first bad line, when one does not.
bool checkpictures(const commandlist& script, scripterror& err);

}  // namespace fluid::script

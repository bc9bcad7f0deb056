// The scenes the programs carry: scripts of scenes/ (a dam break, a
// fountain, pegs...), compiled in, each with its one-line description.
// `--scene NAME` runs one before the script or the session.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sim/random.h"
#include "sim/world.h"

namespace fluid::script {

struct scenedef {
    const char* name;   // the file's name without .rp
    const char* about;  // its first line, without '# '
    const char* text;   // the whole script
};

// In the order of their names.
extern const scenedef builtinscenes[];
extern const std::size_t builtinscenecount;

// The scene called `name`, or null.
const scenedef* findscene(std::string_view name);

// Every scene's name and description, a line each: what --scenes prints.
std::string scenelist();

// Why `name` is no scene, naming the scenes there are.
std::string unknownscene(std::string_view name);

struct command;
// The scene's commands, for the window to start on: false, with `why`, for
// a command a scene may not hold (one that runs frames, writes or works the
// input: a scene sets up the box alone).
bool scenecommands(const scenedef& s, std::vector<command>& lines, std::string& why);
// Such commands carried out on `w`, drawing from `rng`.
void carryout(const std::vector<command>& lines, world& w, random& rng);

// The lines that give a world as made the parameters, the obstacles and
// the sources of `w`, in their order, each value exact: the set lines of
// the parameters that differ from their defaults, a wall or a disc line a
// shape, an emit line a source. What a restart keeps, for a script to
// begin with.
std::vector<command> boxlines(const world& w);

}  // namespace fluid::script

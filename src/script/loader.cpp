/*
 * Loads a script in stages that stop at the first failure: the whole text is read, then parsed,
 * then its picture targets are tried against the file system. The last two report through the same
 * scripterror, so their messages carry a line number.
 */
#include "script/loader.h"

#include <cstring>

#include "platform/system.h"

namespace fluid::script {

bool checkpictures(const std::vector<command>& script, scripterror& err) {
    for (const command& c : script) {
        if (c.what != op::picture) continue;
        const std::size_t slash = c.path.find_last_of(platform::pathseparators);
        // "shots/a.png" gives "shots", "a.png" gives the current folder, and "/a.png" keeps the
        // slash, since cutting there would leave an empty name.
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : c.path.substr(0, slash);
        std::string why;
        int error = 0;
        const platform::pathkind kind = platform::kindof(folder, error);
        if (kind == platform::pathkind::missing)
            why = "its folder " + folder + ": " + std::strerror(error);
        else if (kind != platform::pathkind::folder)
            why = folder + " is not a folder";
        else if (!platform::canwriteinto(folder, error))
            why = "its folder " + folder + ": " + std::strerror(error);
        else if (platform::kindof(c.path, error) == platform::pathkind::folder)
            why = "it is a folder";
        // An empty reason means that this picture passed.
        if (why.empty()) continue;
        err.line = c.line;
        err.message = "cannot write the picture " + c.path + ": " + why;
        return false;
    }
    return true;
}

std::string scriptname(const std::string& path) { return path == "-" ? "standard input" : path; }

bool loadscript(const std::string& path, std::vector<command>& out, std::string& message) {
    const std::string name = scriptname(path);
    std::string text;
    const int error = platform::readwhole(path == "-" ? nullptr : path.c_str(), text);
    if (error != 0) {
        message = "cannot read " + name + ": " + std::strerror(error);
        return false;
    }
    scripterror err;
    // Pictures are looked at only once the text has parsed. If one of them fails, `out` already
    // holds the commands, so callers must go by the result.
    if (!readscript(text, out, err) || !checkpictures(out, err)) {
        message = name + ": line " + std::to_string(err.line) + ": " + err.message;
        return false;
    }
    return true;
}

}  // namespace fluid::script

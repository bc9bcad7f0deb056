#include "script/loader.h"

#include <cstring>

#include "platform/system.h"
#include "script/player.h"

namespace fluid::script {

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
    if (!readscript(text, out, err) || !checkpictures(out, err)) {
        message = name + ": line " + std::to_string(err.line) + ": " + err.message;
        return false;
    }
    return true;
}

}  // namespace fluid::script

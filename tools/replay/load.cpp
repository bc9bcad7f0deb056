/*
 * Turns a script, named by path or taken from standard input for "-", into a list of commands, or
 * into one message telling what failed. Either source is read whole into memory, then parsed, then
 * has its pictures checked.
 */
#include "tools/replay/load.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/system.h"
#include "tools/replay/replay.h"

namespace fluid::replay {

bool loadscript(const std::string& path, std::vector<command>& out, std::string& message) {
    scripterror err;
    if (path == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        if (std::cin.bad()) {
            message = "cannot read standard input";
            return false;
        }
        // The pictures are checked only once the text has parsed, so err describes whichever of
        // the two steps stopped first.
        if (!readscript(text.str(), out, err) || !checkpictures(out, err)) {
            message = "standard input: line " + std::to_string(err.line) + ": " + err.message;
            return false;
        }
        return true;
    }
    int error = 0;
    // On POSIX systems a folder can be opened for reading and fails only at the first read, so it
    // is turned down before the stream is opened.
    if (platform::kindof(path, error) == platform::pathkind::folder) {
        message = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file) {
        message = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    text << file.rdbuf();  // an empty file sets the failbit of `text` only
    if (file.bad()) {
        message = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!readscript(text.str(), out, err) || !checkpictures(out, err)) {
        message = path + ": line " + std::to_string(err.line) + ": " + err.message;
        return false;
    }
    return true;
}

}  // namespace fluid::replay

#include "script/loader.h"

#include <cstring>

#include "platform/system.h"

namespace fluid::script {

namespace {

// Why files cannot be made in `folder`, or nothing when they can.
std::string unwritable(const std::string& folder, const char* called) {
    int error = 0;
    const platform::pathkind kind = platform::kindof(folder, error);
    if (kind == platform::pathkind::missing) return std::string(called) + folder + ": " + std::strerror(error);
    if (kind != platform::pathkind::folder) return folder + " is not a folder";
    if (!platform::canwriteinto(folder, error)) return std::string(called) + folder + ": " + std::strerror(error);
    return "";
}

}  // namespace

bool checkpictures(const std::vector<command>& script, scripterror& err) {
    for (const command& c : script) {
        if (c.what != op::picture && c.what != op::exportvtk && c.what != op::exportcsv) continue;
        std::string why;
        if (c.what == op::exportvtk) {
            why = unwritable(c.path, "the folder ");
        } else {
            const std::size_t slash = c.path.find_last_of(platform::pathseparators);
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : c.path.substr(0, slash);
            int error = 0;
            why = unwritable(folder, "its folder ");
            if (why.empty() && platform::kindof(c.path, error) == platform::pathkind::folder) why = "it is a folder";
        }
        if (why.empty()) continue;
        err.line = c.line;
        const char* what = c.what == op::picture ? "cannot write the picture " : "cannot export to ";
        err.message = what + c.path + ": " + why;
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
    if (!readscript(text, out, err) || !checkpictures(out, err)) {
        message = name + ": line " + std::to_string(err.line) + ": " + err.message;
        return false;
    }
    return true;
}

}  // namespace fluid::script

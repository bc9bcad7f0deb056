#include "script/loader.h"

#include <algorithm>
#include <cstring>
#include <new>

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

bool checkpictures(const commandlist& script, scripterror& err) {
    command c;
    for (commandlist::cursor at = script.begin(); at.next(c);) {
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

namespace {

// The script's bytes as they come, cut into lines for the reader; a line
// is held only up to the longest a line may be, so a line without end (a
// device of zeros) costs no more than that.
class linecutter {
public:
    linecutter(commandlist& out, scripterror& err) : out_(out), reader_(err) {}
    // Goes on after the commands already in `out`, which left `state`; the
    // lines are counted afresh.
    linecutter(commandlist& out, scripterror& err, const scriptstate& state)
        : out_(out), reader_(err, state, 0) {}

    static bool take(const char* data, std::size_t size, void* self) {
        return static_cast<linecutter*>(self)->piece(data, size);
    }
    // After the last piece: the last line, if it has no line end.
    bool finish() { return good_ && (line_.empty() || feed(false)); }
    bool good() const { return good_; }
    // The line being read.
    int at() const { return keeping_ ? reader_.lines() : reader_.lines() + 1; }

private:
    bool piece(const char* data, std::size_t size) {
        while (size > 0) {
            const auto* end = static_cast<const char*>(std::memchr(data, '\n', size));
            const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - data) : size;
            // Enough to tell a line too long, with its '\r'.
            const std::size_t room = longestline + 2 - line_.size();
            line_.append(data, n < room ? n : room);
            if (end == nullptr) return line_.size() <= longestline + 1 || feed(false);
            if (!feed(true)) return false;
            data += n + 1;
            size -= n + 1;
        }
        return true;
    }
    bool feed(bool ended) {
        bool made = false;
        good_ = reader_.line(line_, ended, c_, made);
        line_.clear();
        if (good_ && made) {
            keeping_ = true;
            out_.push_back(c_);
            keeping_ = false;
        }
        return good_;
    }

    commandlist& out_;
    scriptreader reader_;
    std::string line_;
    command c_;
    bool good_ = true;
    bool keeping_ = false;  // the line's command is being kept
};

}  // namespace

namespace {

// The script's bytes come from `path`, or with `whole` from there, named
// `name` in messages.
loadresult load(const std::string& path, const std::string* whole, const std::string& name, commandlist& out,
                std::string& message, const scenedef* scene) {
    out.clear();
    scripterror err;
    // The scene's lines first, on a reader whose state the script's goes on from.
    scriptreader first(err);
    if (scene != nullptr) {
        try {
            const std::string_view text = scene->text;
            command c;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = std::min(text.find('\n', at), text.size());
                bool made = false;
                if (!first.line(text.substr(at, end - at), end < text.size(), c, made)) {
                    out.clear();
                    message = std::string("the scene ") + scene->name + ": line " + std::to_string(err.line) + ": " +
                              err.message;
                    return loadresult::bad;
                }
                if (made) out.push_back(c);
                at = end + 1;
            }
        } catch (const std::bad_alloc&) {
            out.clear();
            message = std::string("the scene ") + scene->name + ": out of memory";
            return loadresult::outofmemory;
        }
    }
    linecutter cut(out, err, first.state());
    try {
        const int error = whole != nullptr
                              ? (linecutter::take(whole->data(), whole->size(), &cut), 0)
                              : platform::readpieces(path == "-" ? nullptr : path.c_str(), &linecutter::take, &cut);
        if (error != 0) {
            out.clear();
            message = "cannot read " + name + ": " + std::strerror(error);
            return loadresult::bad;
        }
        if (!cut.finish() || !checkpictures(out, err)) {
            out.clear();
            message = name + ": line " + std::to_string(err.line) + ": " + err.message;
            return loadresult::bad;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        message = name + ": line " + std::to_string(cut.at()) + ": out of memory";
        return loadresult::outofmemory;
    }
    return loadresult::ok;
}

}  // namespace

loadresult loadscript(const std::string& path, commandlist& out, std::string& message, const scenedef* scene) {
    return load(path, nullptr, scriptname(path), out, message, scene);
}

loadresult loadscripttext(const std::string& text, const std::string& name, commandlist& out, std::string& message,
                          const scenedef* scene) {
    return load("", &text, name, out, message, scene);
}

bool loadscript(const std::string& path, std::vector<command>& out, std::string& message, const scenedef* scene) {
    commandlist list;
    out.clear();
    if (loadscript(path, list, message, scene) != loadresult::ok) return false;
    command c;
    for (commandlist::cursor at = list.begin(); at.next(c);) out.push_back(c);
    return true;
}

}  // namespace fluid::script

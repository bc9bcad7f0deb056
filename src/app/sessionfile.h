// The panel's Save (Ctrl+S and its button): the session the window keeps
// (session::sessiontext) written to the file named in the panel's field. A
// file already there is replaced only by a second Save of the same name,
// after the panel has said it is there; a write that fails is said in the
// panel and on standard error, and the session goes on.
#pragma once

#include <string>

namespace fluid::app {

// The name the field starts with: fluid2d-session.rp in the current folder,
// or in the user's home when the program may not make files here.
std::string defaultsessionpath();

class sessionsaver {
public:
    explicit sessionsaver(std::string path) : name(std::move(path)) {}

    // A Save of `text` under `name`. True when the file was written.
    bool save(const std::string& text);
    // The field's text changed: a file found there must be said again.
    void rename(const std::string& path);

    std::string name;     // the field's text
    std::string message;  // what the last Save did, for the panel
    bool failed = false;  // and whether that was a failure

private:
    std::string confirmed_;  // the name whose file the panel said was there
};

}  // namespace fluid::app

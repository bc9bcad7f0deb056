/*
 * Picks a default path for the saved session and writes the session's text to a file on request.
 * save first looks at what stands under the name, wants a second call before it replaces a file,
 * then hands the text to writewhole, whose errno value becomes the message. The name already asked
 * about is kept between calls until rename clears it.
 */
#include "app/sessionfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system.h"

namespace fluid::app {

namespace {

constexpr const char* sessionname = "fluid2d-session.rp";

// The whole text through one descriptor: 0, or the errno value of the
// write that failed.
int writewhole(const std::string& path, const std::string& text) {
    const int fd = platform::createforwriting(path);
    if (fd < 0) return errno;
    std::size_t done = 0;
    while (done < text.size()) {
        const long n = platform::writesome(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            // errno is read before closefile, which may change it. A write that takes 0 bytes is
            // reported as a full disk, so the loop cannot run forever.
            const int error = n < 0 ? errno : ENOSPC;
            platform::closefile(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    platform::closefile(fd);
    return 0;
}

}  // namespace

std::string defaultsessionpath() {
    int error = 0;
    if (platform::canwriteinto(".", error)) return sessionname;
#if defined(_WIN32)
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    if (home == nullptr || *home == '\0') return sessionname;
    const std::string folder = home;
    // back() needs the non-empty string checked above. A home of /home/u gives
    // /home/u/fluid2d-session.rp.
    const bool ends = std::strchr(platform::pathseparators, folder.back()) != nullptr;
    return folder + (ends ? "" : "/") + sessionname;
}

void sessionsaver::rename(const std::string& path) {
    // An unchanged name keeps its confirmation, so the second Save still replaces the file.
    if (path == name) return;
    name = path;
    confirmed_.clear();
    message.clear();
    failed = false;
}

bool sessionsaver::save(const std::string& text) {
    // Set first so that the early returns count as failures; the question about an existing file
    // takes it back.
    failed = true;
    if (name.empty()) {
        message = "Name a file to save the session in.";
        return false;
    }
    int error = 0;
    const platform::pathkind kind = platform::kindof(name, error);
    if (kind == platform::pathkind::folder) {
        message = name + " is a folder: name a file.";
        return false;
    }
    if (kind == platform::pathkind::other && confirmed_ != name) {
        confirmed_ = name;
        failed = false;
        message = name + " exists: Save again to replace it.";
        return false;
    }
    error = writewhole(name, text);
    if (error != 0) {
        // A file this Save made and could not fill goes again.
        if (kind == platform::pathkind::missing) std::remove(name.c_str());
        message = "Cannot write " + name + ": " + std::strerror(error);
        std::fprintf(stderr, "fluid2d: cannot write the session %s: %s (the session goes on)\n", name.c_str(),
                     std::strerror(error));
        return false;
    }
    failed = false;
    confirmed_ = name;  // saving again replaces what this Save wrote
    message = "Saved " + std::to_string(text.size()) + " bytes to " + name + ".";
    return true;
}

}  // namespace fluid::app

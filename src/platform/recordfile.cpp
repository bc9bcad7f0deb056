#include "platform/recordfile.h"

#include <cerrno>
#include <cstring>

#include "platform/system.h"

namespace fluid::platform {

std::unique_ptr<recordfile> recordfile::create(const std::string& path, std::string& why) {
    const int fd = createforwriting(path);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<recordfile>(new recordfile(fd, path));
}

recordfile::~recordfile() { closefile(fd_); }

void recordfile::line(const std::string& text) {
    pending_ += text;
    pending_ += '\n';
}

bool recordfile::flush() {
    if (broken_) {
        pending_.clear();
        return true;
    }
    // One write for the lot: a program killed meanwhile leaves the file at
    // a line's end, before or after them.
    std::size_t done = 0;
    while (done < pending_.size()) {
        const long n = writesome(fd_, pending_.data() + done, pending_.size() - done);
        if (n <= 0) {
            failure = std::strerror(n < 0 ? errno : ENOSPC);
            broken_ = true;
            pending_.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    written += done;
    pending_.clear();
    return true;
}

}  // namespace fluid::platform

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

void recordfile::line(const std::string& text, std::int64_t frames) {
    pending_ += text;
    pending_ += '\n';
    if (frames != 0) ends_.push_back(lineend{pending_.size(), frames});
}

void recordfile::keep(std::size_t upto) {
    written += upto;
    for (const lineend& e : ends_)
        if (e.end <= upto) heldframes += e.frames;
}

bool recordfile::flush() {
    if (broken_) {
        pending_.clear();
        ends_.clear();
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
            // A write cut short leaves a torn line at the end, which a
            // replay refuses: the file goes back to the end of the last
            // line that got through whole.
            const std::size_t last = done == 0 ? std::string::npos : pending_.rfind('\n', done - 1);
            const std::size_t whole = last == std::string::npos ? 0 : last + 1;
            keep(whole);
            int error = 0;
            if (whole != done && !truncatefile(fd_, written, error))
                failure += std::string("; it cannot be cut back to its last whole line: ") + std::strerror(error);
            pending_.clear();
            ends_.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    keep(done);
    pending_.clear();
    ends_.clear();
    return true;
}

}  // namespace fluid::platform

// A recording's file: lines gathered in memory and written a whole number of
// lines at a time, so that the file always ends at the end of a line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fluid::platform {

class recordfile {
public:
    // Creates (or empties) the file. Returns null and says why in `why`.
    static std::unique_ptr<recordfile> create(const std::string& path, std::string& why);
    ~recordfile();
    recordfile(const recordfile&) = delete;
    recordfile& operator=(const recordfile&) = delete;

    // `text` without its line end.
    void line(const std::string& text);
    // Writes the gathered lines. Returns false, once, when the file could not
    // take them; `failure` then says why.
    bool flush();

    std::string failure;
    std::uint64_t written = 0;  // bytes

private:
    recordfile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    std::string pending_;
    bool broken_ = false;
};

}  // namespace fluid::platform

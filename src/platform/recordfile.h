// A recording's file: lines gathered in memory and written a whole number of
// lines at a time, so that the file always ends at the end of a line, after
// a write that failed half-way too (a full disk): the file is then cut back
// to its last whole line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fluid::platform {

class recordfile {
public:
    // Creates (or empties) the file. Returns null and says why in `why`.
    static std::unique_ptr<recordfile> create(const std::string& path, std::string& why);
    ~recordfile();
    recordfile(const recordfile&) = delete;
    recordfile& operator=(const recordfile&) = delete;

    // `text` without its line end; `frames`: the frames the line stands for
    // (a `frames N` line's N), counted in heldframes once it is on disk.
    void line(const std::string& text, std::int64_t frames = 0);
    // Writes the gathered lines. Returns false, once, when the file could not
    // take them; `failure` then says why, and the file holds the whole lines
    // written before (heldframes, written), unless `failure` says it could
    // not be cut back to them.
    bool flush();

    std::string failure;
    std::uint64_t written = 0;      // bytes, whole lines
    std::int64_t heldframes = 0;    // the frames of the lines written

private:
    recordfile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // Takes the gathered lines up to byte `upto` as written.
    void keep(std::size_t upto);

    int fd_;
    std::string path_;
    std::string pending_;
    struct lineend {
        std::size_t end;  // in pending_, just past the '\n'
        std::int64_t frames;
    };
    std::vector<lineend> ends_;  // of the gathered lines that stand for frames
    bool broken_ = false;
};

}  // namespace fluid::platform

// A checked script's commands as the programs hold them while they run: a
// few bytes a command (a `dump` takes two), in blocks that never move, so
// that a script of millions of lines costs about what its commands say and
// nothing in proportion to its text or to a command's full form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/commands.h"

namespace fluid::script {

class commandlist {
public:
    commandlist() = default;
    explicit commandlist(const std::vector<command>& all);

    // Appends `c`, whose line comes after every line appended before.
    void push_back(const command& c);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // No commands, and no memory held.
    void clear();
    // No commands, the memory kept for the next ones.
    void empty_out() { used_ = count_ = 0; lastline_ = 0; }

    // The commands from the first, one at a time.
    class cursor {
    public:
        explicit cursor(const commandlist& list) : list_(&list) {}
        // The next command in `c`; false after the last.
        bool next(command& c);

    private:
        unsigned char byte();
        const commandlist* list_;
        std::size_t at_ = 0;      // bytes read
        std::size_t read_ = 0;    // commands read
        int line_ = 0;            // the line of the last command read
    };
    cursor begin() const { return cursor(*this); }

    // The bytes held for the commands, blocks included.
    std::size_t bytes() const { return blocks_.size() * blocksize; }

private:
    static constexpr std::size_t blocksize = std::size_t{1} << 16;
    void put(unsigned char b);
    void putnumber(std::uint64_t v);

    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t used_ = 0;   // bytes written
    std::size_t count_ = 0;  // commands
    int lastline_ = 0;
};

// The frames the script steps when it runs to its end or to the frame that
// sees Escape.
std::int64_t framesof(const commandlist& script);

}  // namespace fluid::script

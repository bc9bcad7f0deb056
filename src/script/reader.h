// The replay script: reading and checking, before anything runs, a line at
// a time as the script comes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/commandlist.h"
#include "script/commands.h"

namespace fluid::script {

struct scripterror {
    int line = 0;
    std::string message;
};

// The longest line a script may have, its line end aside: far more than any
// command takes (a picture's file name included), and what the reader holds
// of a line at most.
inline constexpr std::size_t longestline = 65536;  // bytes

// Checks a script line by line, in order, with what the lines before have
// set up (the particles made, the pointer's moves, a recording's header).
class scriptreader {
public:
    explicit scriptreader(scripterror& err) : err_(err) {}
    // Goes on from a reader that has read `lines` lines and left `state`.
    scriptreader(scripterror& err, const scriptstate& state, int lines) : err_(err), state_(state), number_(lines) {}

    // The next line, without its line end ('\n', and a '\r' before it is
    // taken off here); `ended`: whether the line end was there (only the
    // last line of a script may lack it). On a good line returns true and,
    // when the line holds a command, sets `made` and the command in `c`. On
    // a bad one returns false with `err` filled in; the script is bad.
    bool line(std::string_view text, bool ended, command& c, bool& made);

    // The lines read so far.
    int lines() const { return number_; }
    // What the checks carry from one line to the next.
    const scriptstate& state() const { return state_; }

private:
    bool fail(std::string message);
    bool check(std::string_view text, command& c, bool& made);
    bool missing(const commanddef& d, std::size_t which, bool hint);
    bool extraword(const commanddef& d, std::string_view word);
    bool read(const commanddef& d, const value& v, std::string_view word, command& c);

    scripterror& err_;
    scriptstate state_;
    int number_ = 0;
};


// Reads the whole script. On success fills `out` and returns true; on the
// first bad line fills `err` and returns false, `out` empty.
bool readscript(std::string_view text, std::vector<command>& out, scripterror& err);
bool readscript(std::string_view text, commandlist& out, scripterror& err);

// A script read a line at a time, each line checked against the lines
// before it as readscript checks a whole script: for callers that carry out
// each line as it comes (the library).
class linereader {
public:
    // Reads line `number`: true, with its command appended to `out` (none
    // for a blank or comment line), or false with `err` set and the checks'
    // state as before the line.
    bool line(int number, std::string_view text, std::vector<command>& out, scripterror& err);
    // What the checks carry from one line to the next.
    scriptstate state;
};

// Checks `c`, a command made by a caller rather than read from a line,
// against the commands before it (its row's own check, and whether it may
// come where it does). Returns false with the reason in `why`.
bool checkcommand(scriptstate& state, const command& c, std::string& why);

}  // namespace fluid::script

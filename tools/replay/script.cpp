/*
 * Turns script text into a list of commands, or into one error with its line number, before
 * anything is run. `readscript` cuts the text into lines and feeds them in order to a single
 * `checker`, which splits each into words, parses the values and appends a command. The checker
 * also carries state from line to line, following the held and pending keys and a running particle
 * total, so that a script making too many particles is refused up front. Lines must therefore be
 * given to it once each and in script order.
 */
#include "tools/replay/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/frame.h"

namespace fluid::replay {

namespace {

// The words are views into `line`, with no copying, so they are valid only while the underlying
// text lives. Blank or empty input gives an empty vector.
std::vector<std::string_view> splitwords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A decimal or hexadecimal floating literal as strtod reads it, the whole
// word and nothing else, finite as a double.
bool parsedouble(std::string_view word, double& v) {
    if (word.empty()) return false;
    const std::string s(word);
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it can't use; for `1.5x` that is the `x`, short of the
    // end, so the word is refused.
    if (end != s.c_str() + s.size()) return false;
    // Turns away `inf` and `nan`, which strtod accepts, and overflow such as `1e999`, which it
    // returns as infinity.
    return std::isfinite(v);
}

// A coordinate: a literal that stays finite when rounded to single precision.
bool parsefloat(std::string_view word, float& v, double& read) {
    if (!parsedouble(word, read)) return false;
    // `1e39` passes as a double but exceeds the largest float, about 3.4e38, so it is refused
    // here. `read` keeps the unrounded value for callers that go on calculating.
    v = static_cast<float>(read);
    return std::isfinite(v);
}

// `bad` and `range` are kept apart so that the error message can tell a malformed word from a
// number that is too large or too small.
enum class intresult { ok, bad, range };

// `v` is written only on `ok`. Both bounds must fit in 32 bits, since the result is narrowed to
// that after the range test.
intresult parseint(std::string_view word, std::int64_t lo, std::int64_t hi, std::int32_t& v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    // Catches an empty word and a sign with no digits after it.
    if (i == word.size()) return intresult::bad;
    std::int64_t magnitude = 0;
    bool huge = false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return intresult::bad;
        // Stops accumulating past ten billion, so the magnitude can't overflow however long the
        // word is. The loop still visits the remaining characters, so a long run of digits ending
        // in a letter is `bad` and not `range`.
        if (magnitude > 10000000000LL)
            huge = true;
        else
            magnitude = magnitude * 10 + (word[i] - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (huge || value < lo || value > hi) return intresult::range;
    v = static_cast<std::int32_t>(value);
    return intresult::ok;
}

// Holds what must be remembered between lines. Its checks return true to go on, or false once the
// error has been filled in.
class checker {
public:
    explicit checker(scripterror& err) : err_(err) {}

    // Returns false every time, so a caller can record an error and leave in one statement.
    bool fail(int line, std::string message) {
        err_.line = line;
        err_.message = std::move(message);
        return false;
    }

    bool line(int number, std::string_view text, std::vector<command>& out);

private:
    bool count(int number, std::int64_t made);
    bool wordcount(int number, const std::vector<std::string_view>& w, std::size_t lo, std::size_t hi);
    bool coord(int number, std::string_view word, const char* name, float& v, double& read);
    bool integer(int number, std::string_view word, const char* name, std::int64_t lo, std::int64_t hi, std::int32_t& v);

    // Belongs to the caller and must outlive the checker; it is written only on failure.
    scripterror& err_;
    std::int64_t particles_ = 0;  // made by the script so far
    bool adown_ = false;
    // Set by `hit escape` and acted on by the next `frames` with a count above zero.
    bool escapepending_ = false;
    bool ended_ = false;  // a frame has seen Escape: nothing after it runs
};

bool checker::count(int number, std::int64_t made) {
    // Commands after the final frame are still checked for syntax, but never run, so their
    // particles don't count towards the limit.
    if (ended_) return true;
    particles_ += made;
    if (particles_ > maxparticles)
        return fail(number, "the script would make " + std::to_string(particles_) +
                                " particles; at most 2147483647 are possible");
    return true;
}

// `w` must hold at least the command name, or the subtraction below would wrap around. `lo` and
// `hi` count the values after the name.
bool checker::wordcount(int number, const std::vector<std::string_view>& w, std::size_t lo, std::size_t hi) {
    const std::size_t args = w.size() - 1;
    if (args < lo) return fail(number, "'" + std::string(w[0]) + "' is missing a value");
    // The name is at index 0, so `hi + 1` is the first word too many: with `hi` 3, that is `w[4]`.
    if (args > hi) return fail(number, "'" + std::string(w[0]) + "' has an extra word '" + std::string(w[hi + 1]) + "'");
    return true;
}

bool checker::coord(int number, std::string_view word, const char* name, float& v, double& read) {
    if (!parsefloat(word, v, read))
        return fail(number, std::string(name) + " '" + std::string(word) +
                                "' is not a finite number in single precision");
    return true;
}

bool checker::integer(int number, std::string_view word, const char* name, std::int64_t lo, std::int64_t hi,
                      std::int32_t& v) {
    switch (parseint(word, lo, hi, v)) {
        case intresult::ok:
            return true;
        case intresult::bad:
            return fail(number, std::string(name) + " '" + std::string(word) + "' is not a decimal integer");
        case intresult::range:
            break;
    }
    return fail(number, std::string(name) + " '" + std::string(word) + "' is out of range " + std::to_string(lo) +
                            ".." + std::to_string(hi));
}

bool checker::line(int number, std::string_view text, std::vector<command>& out) {
    // A `#` starts a comment anywhere, even inside a word: `point 1 2#start` reads as `point 1 2`.
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    const std::vector<std::string_view> w = splitwords(text);
    if (w.empty()) return true;

    command c;
    c.line = number;
    const std::string_view name = w[0];
    if (name == "point") {
        if (!wordcount(number, w, 2, 3)) return false;
        c.what = op::point;
        double read = 0;
        if (!coord(number, w[1], "X", c.x, read) || !coord(number, w[2], "Y", c.y, read)) return false;
        if (w.size() == 4) {
            if (!coord(number, w[3], "FY", c.fy, read)) return false;
            c.hasfy = true;
        }
        if (!count(number, 1)) return false;
    } else if (name == "block") {
        if (!wordcount(number, w, 5, 5)) return false;
        c.what = op::block;
        // The block keeps its doubles, because positions are computed in double when it is run;
        // the float only proves that each value fits single precision.
        float unused = 0;
        if (!coord(number, w[1], "X", unused, c.bx) || !coord(number, w[2], "Y", unused, c.by)) return false;
        if (!integer(number, w[3], "COLS", 0, maxparticles, c.cols) ||
            !integer(number, w[4], "ROWS", 0, maxparticles, c.rows))
            return false;
        if (!coord(number, w[5], "GAP", unused, c.gap)) return false;
        // Coordinates are monotonic in the column and the row, so the corners
        // decide whether every particle of the block is finite.
        if (c.cols > 0 && c.rows > 0) {
            // With BX 10, GAP 0.5 and 4 columns the last column is at 10 + 3 * 0.5 = 11.5. An
            // empty block skips this, as it has no last column.
            const double lastx = c.bx + static_cast<double>(c.cols - 1) * c.gap;
            const double lasty = c.by + static_cast<double>(c.rows - 1) * c.gap;
            if (!std::isfinite(static_cast<float>(lastx)) || !std::isfinite(static_cast<float>(lasty)))
                return fail(number, "the block reaches beyond the range of single precision");
        }
        // Widened before multiplying: 100000 by 100000 is ten billion, which would overflow 32
        // bits before the limit could be tested.
        if (!count(number, static_cast<std::int64_t>(c.cols) * c.rows)) return false;
    } else if (name == "pointer") {
        if (!wordcount(number, w, 2, 2)) return false;
        c.what = op::pointer;
        if (!integer(number, w[1], "X", INT32_MIN, INT32_MAX, c.px) ||
            !integer(number, w[2], "Y", INT32_MIN, INT32_MAX, c.py))
            return false;
    } else if (name == "hold" || name == "release") {
        if (!wordcount(number, w, 1, 1)) return false;
        c.what = name == "hold" ? op::hold : op::release;
        if (w[1] == "a")
            c.which = key::a;
        else if (w[1] == "left")
            c.which = key::left;
        else if (w[1] == "right")
            c.which = key::right;
        else
            return fail(number, "unknown key '" + std::string(w[1]) + "' (a, left or right)");
        if (c.which == key::a) adown_ = c.what == op::hold;
    } else if (name == "hit") {
        if (!wordcount(number, w, 1, 1)) return false;
        c.what = op::hit;
        if (w[1] == "space")
            c.which = key::space;
        else if (w[1] == "escape")
            c.which = key::escape;
        else
            return fail(number, "unknown key '" + std::string(w[1]) + "' (space or escape)");
        if (c.which == key::escape) escapepending_ = true;
    } else if (name == "frames") {
        if (!wordcount(number, w, 1, 1)) return false;
        c.what = op::frames;
        if (!integer(number, w[1], "N", 0, INT32_MAX, c.n)) return false;
        // A frame that sees Escape steps nothing, so this command pours no particles even with `a`
        // held. Otherwise each frame under a held `a` is charged `pourcount` particles; `frames 0`
        // charges none and leaves Escape pending.
        if (c.n > 0 && escapepending_) {
            ended_ = true;
        } else if (adown_ && !count(number, static_cast<std::int64_t>(c.n) * pourcount)) {
            return false;
        }
    } else if (name == "dump") {
        if (!wordcount(number, w, 0, 0)) return false;
        c.what = op::dump;
    } else {
        return fail(number, "unknown command '" + std::string(name) + "'");
    }
    out.push_back(c);
    return true;
}

}  // namespace

// On failure `out` is empty and `err` describes the first bad line; on success `err` is left as it
// was.
bool readscript(std::string_view text, std::vector<command>& out, scripterror& err) {
    out.clear();
    checker check(err);
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line needs no newline, and a newline at the very end adds no empty line after
        // it.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Accepts CRLF line ends; `splitwords` breaks only at spaces and tabs, so the `\r` would
        // otherwise stick to the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        // Stops before the next increment could overflow the `int`.
        if (number == 0x7fffffff) return check.fail(number, "the script has too many lines");
        if (!check.line(number, line, out)) {
            out.clear();
            return false;
        }
        pos = end + 1;
    }
    return true;
}

}  // namespace fluid::replay

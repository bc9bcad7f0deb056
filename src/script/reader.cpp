#include "script/reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/scene.h"

namespace fluid::script {

namespace {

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
    if (end != s.c_str() + s.size()) return false;
    return std::isfinite(v);
}

// A coordinate: a literal that stays finite when rounded to single precision.
bool parsefloat(std::string_view word, float& v, double& read) {
    if (!parsedouble(word, read)) return false;
    v = static_cast<float>(read);
    return std::isfinite(v);
}

enum class intresult { ok, bad, range };

intresult parseint(std::string_view word, std::int64_t lo, std::int64_t hi, std::int32_t& v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    if (i == word.size()) return intresult::bad;
    std::int64_t magnitude = 0;
    bool huge = false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return intresult::bad;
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

// A word of the script as a message shows it: bytes that are not printable
// ASCII as \xNN, and a long word cut short, so that a message stays one
// readable line whatever the script holds.
std::string shown(std::string_view word) {
    constexpr std::size_t longest = 40;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < word.size() && i < longest; ++i) {
        const auto b = static_cast<unsigned char>(word[i]);
        if (b >= 0x20 && b < 0x7f) {
            text += static_cast<char>(b);
        } else {
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 15];
        }
    }
    if (word.size() > longest) text += "...";
    return text;
}

// The commands and the values each takes, as the messages name them:
// optional values in brackets.
struct commandform {
    const char* name;
    const char* values;
    const char* hint;  // added when no value is given at all
};
constexpr commandform forms[] = {
    {"point", "X Y [FY]", ""},
    {"block", "X Y COLS ROWS GAP", ""},
    {"pointer", "X Y [at N]", ""},
    {"hold", "K", " (a, left or right)"},
    {"release", "K", " (a, left or right)"},
    {"hit", "K", " (space or escape)"},
    {"frames", "N", ""},
    {"dump", "[decimal]", ""},
    {"start", "", ""},
    {"picture", "FILE.png", ""},
    {"recording", "FORMAT", " (1)"},
};

const commandform* formof(std::string_view name) {
    for (const commandform& f : forms)
        if (name == f.name) return &f;
    return nullptr;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`, ignoring case.
std::size_t editdistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The command a mistyped name most likely meant: at most one edit away for
// names of up to three letters, two for longer ones; the first in the table
// on a tie.
const char* nearestcommand(std::string_view name) {
    if (name.size() > 16) return nullptr;
    const std::size_t allowed = name.size() <= 3 ? 1 : 2;
    const char* best = nullptr;
    std::size_t bestdistance = allowed + 1;
    for (const commandform& f : forms) {
        const std::size_t d = editdistance(name, f.name);
        if (d < bestdistance) {
            best = f.name;
            bestdistance = d;
        }
    }
    return best;
}

std::string unknowncommand(std::string_view name) {
    std::string message = "unknown command '" + shown(name) + "'";
    if (const char* near = nearestcommand(name)) return message + " (" + near + "?)";
    message += " (";
    for (const commandform& f : forms) message += std::string(&f == forms ? "" : ", ") + f.name;
    return message + ")";
}

class checker {
public:
    explicit checker(scripterror& err) : err_(err) {}

    bool fail(int line, std::string message) {
        err_.line = line;
        err_.message = std::move(message);
        return false;
    }

    bool line(int number, std::string_view text, std::vector<command>& out);

private:
    bool count(int number, std::int64_t made);
    bool wordcount(int number, const std::vector<std::string_view>& w);
    bool coord(int number, std::string_view word, const char* name, float& v, double& read);
    bool integer(int number, std::string_view word, const char* name, std::int64_t lo, std::int64_t hi, std::int32_t& v);

    scripterror& err_;
    std::int64_t particles_ = 0;  // made by the script so far
    bool adown_ = false;
    bool escapepending_ = false;
    bool ended_ = false;  // a frame has seen Escape: nothing after it runs
    std::int32_t lastat_ = 0;  // the last pointer move within the next frame

public:
    // A recording is written a whole line at a time: a last line without its
    // line end was cut off.
    bool recording_ = false;
};

bool checker::count(int number, std::int64_t made) {
    if (ended_) return true;
    particles_ += made;
    if (particles_ > maxparticles)
        return fail(number, "the script would make " + std::to_string(particles_) +
                                " particles; at most 2147483647 are possible");
    return true;
}

// Checks the number of values against the command's form: a missing value
// is named, an extra word shown.
bool checker::wordcount(int number, const std::vector<std::string_view>& w) {
    const commandform& form = *formof(w[0]);
    std::vector<std::string_view> values = splitwords(form.values);
    std::size_t required = 0;
    bool optional = false;  // within brackets, which may hold several words
    for (std::string_view& v : values) {
        if (v.front() == '[') {
            optional = true;
            v.remove_prefix(1);
        }
        const bool closes = v.back() == ']';
        if (closes) v.remove_suffix(1);
        if (!optional) ++required;
        if (closes) optional = false;
    }
    const std::size_t given = w.size() - 1;
    const std::string name(w[0]);
    if (given < required)
        return fail(number, "'" + name + "' needs " + form.values + ": " + std::string(values[given]) + " is missing" +
                                (given == 0 ? form.hint : ""));
    if (given > values.size())
        return fail(number, "'" + name + "' has an extra word '" + shown(w[values.size() + 1]) + "' (" + name + " " +
                                form.values + ")");
    return true;
}

bool checker::coord(int number, std::string_view word, const char* name, float& v, double& read) {
    if (!parsefloat(word, v, read))
        return fail(number, std::string(name) + " '" + shown(word) + "' is not a finite number in single precision");
    return true;
}

bool checker::integer(int number, std::string_view word, const char* name, std::int64_t lo, std::int64_t hi,
                      std::int32_t& v) {
    switch (parseint(word, lo, hi, v)) {
        case intresult::ok:
            return true;
        case intresult::bad:
            return fail(number, std::string(name) + " '" + shown(word) + "' is not a decimal integer");
        case intresult::range:
            break;
    }
    return fail(number, std::string(name) + " '" + shown(word) + "' is out of range " + std::to_string(lo) +
                            ".." + std::to_string(hi));
}

bool checker::line(int number, std::string_view text, std::vector<command>& out) {
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    const std::vector<std::string_view> w = splitwords(text);
    if (w.empty()) return true;

    command c;
    c.line = number;
    const std::string_view name = w[0];
    if (!formof(name)) return fail(number, unknowncommand(name));
    if (!wordcount(number, w)) return false;
    if (name == "point") {
        c.what = op::point;
        double read = 0;
        if (!coord(number, w[1], "X", c.x, read) || !coord(number, w[2], "Y", c.y, read)) return false;
        if (w.size() == 4) {
            if (!coord(number, w[3], "FY", c.fy, read)) return false;
            c.hasfy = true;
        }
        if (!count(number, 1)) return false;
    } else if (name == "block") {
        c.what = op::block;
        float unused = 0;
        if (!coord(number, w[1], "X", unused, c.bx) || !coord(number, w[2], "Y", unused, c.by)) return false;
        if (!integer(number, w[3], "COLS", 0, maxparticles, c.cols) ||
            !integer(number, w[4], "ROWS", 0, maxparticles, c.rows))
            return false;
        if (!coord(number, w[5], "GAP", unused, c.gap)) return false;
        // Coordinates are monotonic in the column and the row, so the corners
        // decide whether every particle of the block is finite.
        if (c.cols > 0 && c.rows > 0) {
            const double lastx = c.bx + static_cast<double>(c.cols - 1) * c.gap;
            const double lasty = c.by + static_cast<double>(c.rows - 1) * c.gap;
            if (!std::isfinite(static_cast<float>(lastx)) || !std::isfinite(static_cast<float>(lasty)))
                return fail(number, "the block reaches beyond the range of single precision");
        }
        if (!count(number, static_cast<std::int64_t>(c.cols) * c.rows)) return false;
    } else if (name == "pointer") {
        c.what = op::pointer;
        if (!integer(number, w[1], "X", INT32_MIN, INT32_MAX, c.px) ||
            !integer(number, w[2], "Y", INT32_MIN, INT32_MAX, c.py))
            return false;
        if (w.size() > 3) {
            if (w[3] != "at")
                return fail(number, "'pointer' has an extra word '" + shown(w[3]) + "' (pointer X Y [at N])");
            if (w.size() == 4) return fail(number, "'pointer' needs X Y [at N]: N is missing");
            if (!integer(number, w[4], "N", 1, INT32_MAX, c.at)) return false;
            // The moves of one frame come in the order of its readings.
            if (c.at <= lastat_)
                return fail(number, "'pointer ... at " + std::to_string(c.at) +
                                        "' comes after a move at reading " + std::to_string(lastat_) +
                                        " of the same frame");
            lastat_ = c.at;
        }
    } else if (name == "hold" || name == "release") {
        c.what = name == "hold" ? op::hold : op::release;
        if (w[1] == "a")
            c.which = key::a;
        else if (w[1] == "left")
            c.which = key::left;
        else if (w[1] == "right")
            c.which = key::right;
        else
            return fail(number, "unknown key '" + shown(w[1]) + "' (a, left or right)");
        if (c.which == key::a) adown_ = c.what == op::hold;
    } else if (name == "hit") {
        c.what = op::hit;
        if (w[1] == "space")
            c.which = key::space;
        else if (w[1] == "escape")
            c.which = key::escape;
        else
            return fail(number, "unknown key '" + shown(w[1]) + "' (space or escape)");
        if (c.which == key::escape) escapepending_ = true;
    } else if (name == "frames") {
        c.what = op::frames;
        if (!integer(number, w[1], "N", 0, INT32_MAX, c.n)) return false;
        if (c.n > 0) lastat_ = 0;
        if (c.n > 0 && escapepending_) {
            ended_ = true;
        } else if (adown_ && !count(number, static_cast<std::int64_t>(c.n) * pourcount)) {
            return false;
        }
    } else if (name == "dump") {
        c.what = op::dump;
        if (w.size() == 2) {
            if (w[1] != "decimal")
                return fail(number, "'dump' has an extra word '" + shown(w[1]) + "' (dump [decimal])");
            c.decimal = true;
        }
    } else if (name == "start") {
        c.what = op::start;
        if (!count(number, 1)) return false;
    } else if (name == "picture") {
        c.what = op::picture;
        c.path = std::string(w[1]);
        if (c.path.size() < 5 || c.path.compare(c.path.size() - 4, 4, ".png") != 0)
            return fail(number, "the picture's file name '" + shown(c.path) + "' does not end in .png");
    } else if (name == "recording") {
        c.what = op::recording;
        if (!out.empty()) return fail(number, "'recording' must come before every other command");
        if (w[1] != "1") return fail(number, "recording format '" + shown(w[1]) + "' is not known (1 is)");
        recording_ = true;
    }
    out.push_back(c);
    return true;
}

}  // namespace

bool readscript(std::string_view text, std::vector<command>& out, scripterror& err) {
    out.clear();
    checker check(err);
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        if (number == 0x7fffffff) return check.fail(number, "the script has too many lines");
        if (check.recording_ && end == text.size()) {
            out.clear();
            return check.fail(number, "the line has no line end: the recording was cut off here");
        }
        if (!check.line(number, line, out)) {
            out.clear();
            return false;
        }
        pos = end + 1;
    }
    return true;
}

}  // namespace fluid::script

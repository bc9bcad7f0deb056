#include "script/reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace fluid::script {

namespace {

// A decimal or hexadecimal floating literal as strtod reads it, the whole
// word and nothing else, finite as a double.
bool parsedouble(std::string_view word, double& v) {
    if (word.empty()) return false;
    // strtod needs a terminating zero, which a view into the script does not promise.
    const std::string s(word);
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use: `1.5x` ends one short and is refused.
    if (end != s.c_str() + s.size()) return false;
    // strtod also accepts `inf` and `nan`, and gives infinity for `1e999`; all three are refused
    // here.
    return std::isfinite(v);
}

// A coordinate: a literal that stays finite when rounded to single precision.
bool parsefloat(std::string_view word, float& v, double& read) {
    if (!parsedouble(word, read)) return false;
    v = static_cast<float>(read);
    // `1e39` is finite as a double but beyond the largest float, about 3.4e38.
    return std::isfinite(v);
}

enum class intresult { ok, bad, range };

// Takes an optional sign and decimal digits. `v` is written only on `ok`, and the bounds must fit
// in 32 bits for the cast at the end to keep the value.
intresult parseint(std::string_view word, std::int64_t lo, std::int64_t hi, std::int32_t& v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    if (i == word.size()) return intresult::bad;
    std::int64_t magnitude = 0;
    bool huge = false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return intresult::bad;
        // Once past this limit no digit is added, so the magnitude cannot overflow however long
        // the word. The loop still goes on, so that a stray letter further along makes the word
        // `bad` and not out of range.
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
        // A plain char may be signed: byte 0xe9 would then be negative, and its shift would index
        // outside `hex`.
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

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`, ignoring case.
std::size_t editdistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of `a` and the first j of `b`; row and
    // column 0 stand for an empty word.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped cost one edit, not two: for `dmup` and `dump`, d[3][3]
            // becomes d[1][1] + 1 = 1, and the equal last letter keeps it at 1.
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
    // Bounds the size of the distance table; for a longer word the message lists the whole command
    // table instead.
    if (name.size() > 16) return nullptr;
    const std::size_t allowed = name.size() <= 3 ? 1 : 2;
    const char* best = nullptr;
    // Starting one above the limit lets the strict comparison below turn away names that are too
    // far off as well as later ties.
    std::size_t bestdistance = allowed + 1;
    for (const commanddef& f : commands) {
        const std::size_t d = editdistance(name, f.name);
        if (d < bestdistance) {
            best = f.name;
            bestdistance = d;
        }
    }
    return best;
}

std::string unknowncommand(std::string_view name) {
    // The first word of commands of two words: which they are.
    std::string second;
    for (const commanddef& f : commands) {
        const std::string_view full(f.name);
        if (full.size() > name.size() && full.substr(0, name.size()) == name && full[name.size()] == ' ')
            second += std::string(second.empty() ? "" : ", ") + f.name;
    }
    if (!second.empty()) return "'" + shown(name) + "' must be followed by its kind (" + second + ")";
    std::string message = "unknown command '" + shown(name) + "'";
    if (const char* near = nearestcommand(name)) return message + " (" + near + "?)";
    // The `set` commands as one: 'set' says what it sets when it is wrong.
    message += " (";
    bool listedset = false;
    for (const commanddef& f : commands) {
        std::string_view listed(f.name);
        if (listed.substr(0, setword.size() + 1) == std::string(setword) + " ") {
            if (listedset) continue;
            listed = setword;
            listedset = true;
        }
        message += std::string(&f == commands.begin() ? "" : ", ") + std::string(listed);
    }
    return message + ")";
}

// `set` with no known word after it: the words it takes.
std::string unknownsetting(std::string_view word) {
    std::string message = word.empty() ? "'set' needs what to set"
                                       : "'set' does not know '" + shown(word) + "'";
    message += " (";
    bool first = true;
    for (const commanddef& f : commands) {
        const std::string_view name(f.name);
        if (name.size() <= setword.size() || name.substr(0, setword.size() + 1) != std::string(setword) + " ")
            continue;
        message += std::string(first ? "" : ", ") + std::string(name.substr(setword.size() + 1));
        first = false;
    }
    return message + ")";
}

// The keys or the format a value takes, as the messages list them: "a,
// left or right", "1".
std::string choices(const value& v) {
    if (v.what == value::kind::format) return v.known;
    if (v.what == value::kind::viewname) return viewnames(", ");
    std::vector<const char*> names;
    for (const key k : allkeys)
        if (v.takes(k)) names.push_back(keyword(k));
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

}  // namespace

bool scriptreader::fail(std::string message) {
    err_.line = number_;
    err_.message = std::move(message);
    return false;
}

namespace {

// A parameter's value is named with its range in every message about it.
std::string rangenote(const value& v) {
    return v.what == value::kind::setting ? " (" + rangetext(v.param) + ")" : "";
}

}  // namespace

bool scriptreader::missing(const commanddef& d, std::size_t which, bool hint) {
    const value& first = d.values[0];
    const bool listed = hint && (first.what == value::kind::keyname || first.what == value::kind::format ||
                                 first.what == value::kind::viewname);
    return fail("'" + std::string(d.name) + "' needs " + valuesform(d) + ": " + d.values[which].name +
                            " is missing" + (listed ? " (" + choices(first) + ")" : "") + rangenote(d.values[which]));
}

bool scriptreader::extraword(const commanddef& d, std::string_view word) {
    const std::string name(d.name), form = valuesform(d);
    std::string ranges;
    for (std::size_t i = 0; i < d.count; ++i)
        if (d.values[i].what == value::kind::setting)
            ranges += std::string("; ") + d.values[i].name + ": " + rangetext(d.values[i].param);
    return fail("'" + name + "' has an extra word '" + shown(word) + "' (" + name + (form.empty() ? "" : " ") +
                form + ranges + ")");
}

bool scriptreader::read(const commanddef& d, const value& v, std::string_view word, command& c) {
    const std::string name(v.name);
    switch (v.what) {
        case value::kind::coord: {
            float single = 0;
            double exact = 0;
            if (!parsefloat(word, single, exact))
                return fail(name + " '" + shown(word) + "' is not a finite number in single precision");
            if (v.single != nullptr) c.*v.single = single;
            if (v.exact != nullptr) c.*v.exact = exact;
            break;
        }
        case value::kind::integer:
            switch (parseint(word, v.lo, v.hi, c.*v.whole)) {
                case intresult::ok:
                    break;
                case intresult::bad:
                    return fail(name + " '" + shown(word) + "' is not a decimal integer");
                case intresult::range:
                    return fail(name + " '" + shown(word) + "' is out of range " + std::to_string(v.lo) + ".." +
                                std::to_string(v.hi));
            }
            break;
        case value::kind::keyname: {
            bool known = false;
            for (const key k : allkeys) {
                if (v.takes(k) && word == keyword(k)) {
                    c.*v.which = k;
                    known = true;
                }
            }
            if (!known) return fail("unknown key '" + shown(word) + "' (" + choices(v) + ")");
            break;
        }
        case value::kind::word:
            if (word != v.name) return extraword(d, word);
            break;
        case value::kind::format:
            if (word != v.known)
                return fail(std::string(d.name) + " format '" + shown(word) + "' is not known (" + v.known +
                            " is)");
            break;
        case value::kind::viewname:
            if (!fluid::viewnamed(word, c.*v.shown))
                return fail("unknown view '" + shown(word) + "' (" + choices(v) + ")");
            break;
        case value::kind::setting: {
            float single = 0;
            double exact = 0;
            if (!parsefloat(word, single, exact))
                return fail(name + " '" + shown(word) + "' is not a finite number in single precision" +
                                        rangenote(v));
            if (!inrange(v.param, single))
                return fail(name + " '" + shown(word) + "' is out of range (" + rangetext(v.param) + ")");
            c.*v.single = single;
            break;
        }
        case value::kind::file: {
            const std::string_view ending(v.known);
            if (word.size() <= ending.size() || word.substr(word.size() - ending.size()) != ending)
                return fail("the " + std::string(d.name) + "'s file name '" + shown(word) +
                            "' does not end in " + v.known);
            c.*v.text = std::string(word);
            break;
        }
    }
    if (v.given != nullptr) c.*v.given = true;
    return true;
}

namespace {

// The words of a line, found as they are asked for: a line's words beyond
// those a command can take are never looked at, however many there are.
class words {
public:
    explicit words(std::string_view text) : rest_(text) {}
    bool next(std::string_view& word) {
        std::size_t i = 0;
        while (i < rest_.size() && (rest_[i] == ' ' || rest_[i] == '\t')) ++i;
        std::size_t end = i;
        while (end < rest_.size() && rest_[end] != ' ' && rest_[end] != '\t') ++end;
        word = rest_.substr(i, end - i);
        rest_ = rest_.substr(end);
        return !word.empty();
    }

private:
    std::string_view rest_;
};

// What an editor may put at the start of a file saved as UTF-8.
constexpr std::string_view byteordermark = "\xEF\xBB\xBF";

}  // namespace

bool scriptreader::check(std::string_view text, command& out, bool& made) {
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    words line(text);
    std::string_view name;
    if (!line.next(name)) return true;

    // A command of two words ("export vtk", "set gravity"), else of one.
    const commanddef* d = nullptr;
    std::string_view second;
    {
        words after = line;
        if (after.next(second)) {
            d = findcommand(std::string(name) + " " + std::string(second));
            if (d != nullptr) line = after;
        }
    }
    if (d == nullptr) d = findcommand(name);
    if (d == nullptr && name == setword) return fail(unknownsetting(second));
    if (d == nullptr) return fail(unknowncommand(name));
    // The values, and one word more if there is one, which is extra.
    std::array<std::string_view, commanddef::most + 1> w;
    std::size_t given = 0;
    while (given <= d->count && line.next(w[given])) ++given;
    if (given < d->required) return missing(*d, given, given == 0);
    if (given > d->count) return extraword(*d, w[d->count]);
    if (d->leads && state_.begun) return fail("'" + std::string(d->name) + "' must come before every other command");

    command c;
    c.what = d->what;
    c.line = number_;
    // The optional values come all together once the first of them is there.
    const std::size_t needed = given > d->required ? d->count : d->required;
    for (std::size_t i = 0; i < needed; ++i) {
        if (i >= given) return missing(*d, i, false);
        if (!read(*d, d->values[i], w[i], c)) return false;
    }
    std::string why;
    if (!checkcommand(state_, c, why)) return fail(why);
    out = std::move(c);
    made = true;
    return true;
}

bool scriptreader::line(std::string_view text, bool ended, command& c, bool& made) {
    made = false;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    ++number_;
    if (number_ == 0x7fffffff) return fail("the script has too many lines");
    if (text.size() > longestline)
        return fail("the line is longer than " + std::to_string(longestline) + " bytes, the most a line may have");
    if (number_ == 1 && text.substr(0, byteordermark.size()) == byteordermark) text.remove_prefix(byteordermark.size());
    // In a recording every line ends, the one that says so too: a last
    // line without its end was cut off.
    const auto cutoff = [this] { return fail("the line has no line end: the recording was cut off here"); };
    if (state_.recording && !ended) return cutoff();
    if (!check(text, c, made)) return false;
    if (state_.recording && !ended) return cutoff();
    return true;
}

namespace {

template <typename list>
bool readall(std::string_view text, list& out, scripterror& err) {
    out.clear();
    scriptreader reader(err);
    command c;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = text.size();
        bool made = false;
        if (!reader.line(text.substr(pos, end - pos), ended, c, made)) {
            out.clear();
            return false;
        }
        if (made) out.push_back(c);
        pos = end + 1;
    }
    return true;
}

}  // namespace

bool readscript(std::string_view text, std::vector<command>& out, scripterror& err) { return readall(text, out, err); }
bool readscript(std::string_view text, commandlist& out, scripterror& err) { return readall(text, out, err); }

bool checkcommand(scriptstate& state, const command& c, std::string& why) {
    const commanddef& d = definition(c.what);
    if (d.leads && state.begun) {
        why = "'" + std::string(d.name) + "' must come before every other command";
        return false;
    }
    if (d.check != nullptr && !d.check(state, c, why)) return false;
    state.begun = true;
    return true;
}

bool linereader::line(int number, std::string_view text, std::vector<command>& out, scripterror& err) {
    scriptreader reading(err, state, number - 1);
    command c;
    bool made = false;
    if (!reading.line(text, true, c, made)) return false;
    state = reading.state();
    if (made) out.push_back(std::move(c));
    return true;
}

}  // namespace fluid::script

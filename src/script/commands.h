// The script language's one table of commands: each command's name, the
// values it takes and how they are read and written, the checks it adds to
// a script, and its line in the runner's help. The reader, the writer and
// the help all work from it; the player carries the commands out.
//
// A new command is a row here (and its `op`), its case in the player's
// switch, and a test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "render/views.h"
#include "script/frame.h"
#include "sim/parameters.h"
#include "sim/emitters.h"
#include "sim/obstacles.h"

namespace fluid::script {

// In the order of the table's rows.
enum class op {
    point, block, pointer, hold, release, hit, frames, dump, start, picture, recording, pause, resume, step, restart, view,
    exportvtk, exportcsv, exportoff,
    // The model's parameters (sim/parameters.h), together.
    setgravity, setstiffness, setnearstiffness, setrestdensity, setviscosity, setdefault, params,
    // The obstacles (sim/obstacles.h).
    wall, disc, erase, clear,
    // The sources (sim/emitters.h).
    emit, stopemit, clearemitters,
    // A change of scene (sim/scene.h's reset).
    reset,
};
// In the order the messages list them.
enum class key { a, left, right, space, escape };
inline constexpr key allkeys[] = {key::a, key::left, key::right, key::space, key::escape};

// One command of a script as read: the values its row names are set, the
// others keep their defaults.
struct command {
    op what = op::dump;
    int line = 0;
    // point: x, y and, when hasfy, fy.
    float x = 0, y = 0, fy = 0;
    bool hasfy = false;
    // block: origin and gap as read, counts.
    double bx = 0, by = 0, gap = 0;
    std::int32_t cols = 0, rows = 0;
    // pointer: position; frames: count in n; export: every n-th frame (0: each).
    std::int32_t px = 0, py = 0;
    std::int32_t n = 0;
    // pointer: 0 to move it before the next frame, or the pointer reading of
    // the next frame (from 1) from which on it stands at (px, py).
    std::int32_t at = 0;
    key which = key::a;
    // picture: the file to write; export: the folder or the file.
    std::string path;
    // dump: decimal (nine significant digits) instead of exact hex.
    bool decimal = false;
    // view: the view the window shows and `picture` draws from here on.
    view shown = view::squares;
    // set: the parameters' values, in the order the row names them.
    float v0 = 0, v1 = 0;
    // wall: from (x, y) to (x1, y1), `size` thick; disc: centre (x, y),
    // radius `size`; erase: the point (x, y).
    float x1 = 0, y1 = 0, size = 0;
    // emit: the place (x, y), the velocity (x1, y1) and the particles a
    // frame in n; stop emit: the place (x, y).
};

bool operator==(const command& a, const command& b);
inline bool operator!=(const command& a, const command& b) { return !(a == b); }

// Most particles a script may make: IDs and counts are 32-bit signed.
inline constexpr std::int64_t maxparticles = 2147483647;

// What the checks of a script carry from one line to the next.
struct scriptstate {
    std::int64_t particles = 0;    // made by the script so far
    bool adown = false;            // A held: every frame pours
    bool escapepending = false;    // the next frame sees Escape
    bool ended = false;            // a frame has seen Escape: nothing after it runs
    std::int32_t lastat = 0;       // the last pointer move within the next frame
    bool recording = false;        // a recording: its last line must end with a line end
    bool begun = false;            // a command has been read
    framestate frame;              // paused, and the steps asked for meanwhile
    obstacleset obstacles;         // the box's obstacles as the lines so far leave them
    emitterset emitters;           // the sources as the lines so far leave them
};

// One value of a command: how it is read, where it goes in the command, and
// how the messages and the help name it.
struct value {
    enum class kind {
        coord,    // a decimal or hexadecimal floating literal, finite in single precision
        integer,  // a decimal integer from `lo` to `hi`
        keyname,  // one of the keys in `keys`
        word,     // the word `name` itself
        format,   // the one format known, `known`
        file,     // a file name ending in `known`
        viewname, // the name of a view (render/views.h)
        setting,  // a value of the parameter `param`, within its range
    };
    kind what = kind::word;
    const char* name = "";   // as messages name it: X, COLS, K, at, FILE.png
    const char* known = "";  // format: the word; file: the ending
    // Where the value goes; null for the other kinds.
    float command::*single = nullptr;        // coord, rounded to single precision
    double command::*exact = nullptr;        // coord, as read
    std::int32_t command::*whole = nullptr;  // integer
    std::int64_t lo = 0, hi = 0;
    key command::*which = nullptr;           // keyname
    unsigned keys = 0;                       // keyname: bit k for key k
    std::string command::*text = nullptr;    // file
    bool command::*given = nullptr;          // set when the value is there at all
    view command::*shown = nullptr;          // viewname
    parameter param = parameter::gravityx;   // setting: the parameter it sets

    constexpr bool takes(key k) const { return (keys >> static_cast<unsigned>(k) & 1u) != 0; }
};

constexpr value coord(const char* name, float command::*to, bool command::*given = nullptr) {
    value v;
    v.what = value::kind::coord;
    v.name = name;
    v.single = to;
    v.given = given;
    return v;
}
constexpr value coord(const char* name, double command::*to) {
    value v;
    v.what = value::kind::coord;
    v.name = name;
    v.exact = to;
    return v;
}
constexpr value integer(const char* name, std::int32_t command::*to, std::int64_t lo, std::int64_t hi) {
    value v;
    v.what = value::kind::integer;
    v.name = name;
    v.whole = to;
    v.lo = lo;
    v.hi = hi;
    return v;
}
constexpr value keyname(const char* name, std::initializer_list<key> keys) {
    value v;
    v.what = value::kind::keyname;
    v.name = name;
    v.which = &command::which;
    for (const key k : keys) v.keys |= 1u << static_cast<unsigned>(k);
    return v;
}
constexpr value word(const char* name, bool command::*given = nullptr) {
    value v;
    v.what = value::kind::word;
    v.name = name;
    v.given = given;
    return v;
}
constexpr value format(const char* name, const char* known) {
    value v;
    v.what = value::kind::format;
    v.name = name;
    v.known = known;
    return v;
}
constexpr value viewnamed(const char* name, view command::*to) {
    value v;
    v.what = value::kind::viewname;
    v.name = name;
    v.shown = to;
    return v;
}
constexpr value file(const char* name, std::string command::*to, const char* ending) {
    value v;
    v.what = value::kind::file;
    v.name = name;
    v.text = to;
    v.known = ending;
    return v;
}

constexpr value setting(const char* name, parameter p, float command::*to) {
    value v;
    v.what = value::kind::setting;
    v.name = name;
    v.single = to;
    v.param = p;
    return v;
}

// Where the help lists a command: what makes the scene, what works the
// input, what runs, the model's parameters, what writes, and the
// recording's header.
enum class section { scene, input, run, parameters, output, header };

// A row of the table. The first `required` values must be given; the rest
// are one optional group, given all together or not at all. A name of two
// words ("export vtk") is a command of its own.
struct commanddef {
    static constexpr std::size_t most = 5;

    const char* name = "";
    op what = op::dump;
    std::array<value, most> values{};
    std::size_t count = 0;
    std::size_t required = 0;
    // The command must come before every other one.
    bool leads = false;
    // The command's own check against the script so far, after its values
    // are read; returns false with the reason in `why`. Null: none.
    bool (*check)(scriptstate& state, const command& c, std::string& why) = nullptr;
    // The help's line: its left column (null: the name and its values;
    // empty: listed with the row before) and its text, '\n' between lines.
    section shown = section::scene;
    const char* synopsis = nullptr;
    const char* about = "";

    constexpr commanddef(const char* n, op w, section s, const char* text) : name(n), what(w), shown(s), about(text) {}
    constexpr commanddef needs(std::initializer_list<value> vs) const {
        commanddef d = *this;
        for (const value& v : vs) d.values[d.count++] = v;
        d.required = d.count;
        return d;
    }
    constexpr commanddef may(std::initializer_list<value> vs) const {
        commanddef d = *this;
        for (const value& v : vs) d.values[d.count++] = v;
        return d;
    }
    constexpr commanddef checkedby(bool (*f)(scriptstate&, const command&, std::string&)) const {
        commanddef d = *this;
        d.check = f;
        return d;
    }
    constexpr commanddef first() const {
        commanddef d = *this;
        d.leads = true;
        return d;
    }
    constexpr commanddef listedas(const char* text) const {
        commanddef d = *this;
        d.synopsis = text;
        return d;
    }
};

// The rows, in the order of `op`.
struct commandtable {
    const commanddef* begin() const;
    const commanddef* end() const;
};
inline constexpr commandtable commands{};

// The row of `what`; the row named `name`, or null.
const commanddef& definition(op what);
const commanddef* findcommand(std::string_view name);

// The values of `d` as the messages show them: "X Y [at N]".
std::string valuesform(const commanddef& d);

// The commands whose name is two words begin with this one.
inline constexpr std::string_view setword = "set";

// The row whose name is `first` or `first second`, or null; `words` says
// how many of the two it took.
const commanddef* findcommand(std::string_view first, std::string_view second, std::size_t& words);

// A parameter's range as the messages and the help give it: "gravity x
// from -0.1 to 0.1".
std::string rangetext(parameter p);

// The parameters `c` sets (a `set` command's), set in `ps`; `set default`
// puts them all back. Returns false, changing nothing, when a value is out
// of its range (the reader lets none through).
bool applyset(const command& c, parameters& ps);

// The parameters in force as the `set` lines that give them, values in
// decimal with nine significant digits (enough to give back the same
// float), each line ending in '\n': what `params` writes.
std::string paramslines(const parameters& ps);

// The `set` lines that take `from` to `to`, in the table's order: one for
// each command whose values differ; `set default` first when `to` is the
// default and that is shorter.
std::vector<command> setcommands(const parameters& from, const parameters& to);

// The name of `k` in a script.
const char* keyword(key k);

// The commands as the runner's help lists them, heading included, each line
// ending in '\n'.
std::string commandhelp();

}  // namespace fluid::script

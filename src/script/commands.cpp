/*
 * Keeps the script language in one table, a row for each op, which gives the command's spelling,
 * the fields of `command` its values go to, its help text and the check it must pass. A check
 * takes the scriptstate, works out what the command would do to it and fills `why` when it
 * refuses, so the checks have to run once a command, in the script's order. The rest reads the
 * same rows: lookup by op or by name, the help, and the way between parameters and their set
 * lines. A value added to a row therefore shows in all of these at once.
 */
#include "script/commands.h"

#include <algorithm>
#include <cmath>

#include "arith/numbertext.h"
#include "sim/scene.h"

namespace fluid::script {

namespace {

// The checks that span lines: the particles a script makes, the pointer's
// moves within a frame, the end at Escape.

// Counts `made` more particles; those after the frame that sees Escape are
// never made.
bool makes(scriptstate& s, std::int64_t made, std::string& why) {
    // The count is raised before it is compared, so that the message can name the total the script
    // would reach; after a refusal the state keeps that total. The limit stands in the message as
    // plain digits, which must be kept equal to maxparticles by hand.
    if (s.ended) return true;
    s.particles += made;
    if (s.particles <= maxparticles) return true;
    why = "the script would make " + std::to_string(s.particles) + " particles; at most 2147483647 are possible";
    return false;
}

// For `point` and `start`, which each add one particle whatever their values are.
bool makesone(scriptstate& s, const command&, std::string& why) { return makes(s, 1, why); }

// A block of no columns or no rows passes without a look at its corners and counts as 0 particles.
bool makesblock(scriptstate& s, const command& c, std::string& why) {
    // Coordinates are monotonic in the column and the row, so the corners
    // decide whether every particle of the block is finite.
    if (c.cols > 0 && c.rows > 0) {
        // The first column stands at bx itself, hence cols - 1: 5 columns from 100 with a gap of 2
        // end at 108. The sum is made in double and tested as a float, because a coordinate such
        // as 1e39 is finite in double and infinite in single precision.
        const double lastx = c.bx + static_cast<double>(c.cols - 1) * c.gap;
        const double lasty = c.by + static_cast<double>(c.rows - 1) * c.gap;
        if (!std::isfinite(static_cast<float>(lastx)) || !std::isfinite(static_cast<float>(lasty))) {
            why = "the block reaches beyond the range of single precision";
            return false;
        }
    }
    // Widened before the product, which can pass 32 bits: 100000 x 100000 is 10000000000. Even two
    // counts of 2147483647 multiply to about 4.6e18, which 64 bits hold.
    return makes(s, static_cast<std::int64_t>(c.cols) * c.rows, why);
}

// The moves of one frame come in the order of its readings.
bool movesinorder(scriptstate& s, const command& c, std::string& why) {
    // N is read from 1 up, so 0 means a move without `at`. Such a move is not compared with the
    // others and leaves lastat as it was.
    if (c.at == 0) return true;
    // Equal readings are refused too: after `at 3` and `at 5`, a second `at 5` in the same frame
    // is an error. `runs` sets lastat back to 0, so the next frame may begin at reading 1 again.
    if (c.at <= s.lastat) {
        why = "'pointer ... at " + std::to_string(c.at) + "' comes after a move at reading " +
              std::to_string(s.lastat) + " of the same frame";
        return false;
    }
    s.lastat = c.at;
    return true;
}

// Checks both `hold` and `release`, telling them apart by the op. Only A is followed, since the
// other keys do not change how many particles a frame makes. Holding a key already held, or
// releasing one that is up, is no error.
bool holds(scriptstate& s, const command& c, std::string&) {
    if (c.which == key::a) s.adown = c.what == op::hold;
    return true;
}

// Escape is only noted here; `runs` turns it into the end at the next frame. Commands between `hit
// escape` and that frame are still checked and counted in full.
bool hits(scriptstate& s, const command& c, std::string&) {
    if (c.which == key::escape) s.escapepending = true;
    return true;
}

// A frame pours while A is held, a paused one only when it is a step; the
// first frame after `hit escape` ends the script.
bool runs(scriptstate& s, const command& c, std::string& why) {
    // `frames 0` runs no frame, so it neither starts the pointer's readings afresh nor lets a
    // waiting Escape end the script.
    if (c.n == 0) return true;
    s.lastat = 0;
    // The frame that sees Escape makes nothing, so this returns before any count. From here on
    // `ended` is set, and the checks that count particles or change obstacles and sources pass
    // without doing so.
    if (s.escapepending) {
        s.ended = true;
        return true;
    }
    // Of the n frames, only those that work pour, which is what `frame` tells from the pauses and
    // steps noted before. With A up, sources of 3 particles a frame in all and 10 working frames,
    // 10 * 3 = 30 particles are counted.
    const std::int64_t working = s.frame.take(c.n);
    const std::int64_t each = (s.adown ? pourcount : 0) + s.emitters.rate();
    return each == 0 || makes(s, working * each, why);
}

// Checks both `pause` and `resume`. The two must alternate, and the test for that is also what
// makes the toggle below right: it flips the state without being told which one is wanted.
bool pauses(scriptstate& s, const command& c, std::string& why) {
    const bool pausing = c.what == op::pause;
    if (s.frame.paused() == pausing) {
        why = pausing ? "'pause' while paused" : "'resume' while not paused";
        return false;
    }
    s.frame.toggle();
    return true;
}

// Counts no particles itself. The step is noted in `frame`, and what it pours is counted when
// `runs` takes the frames that follow.
bool steps(scriptstate& s, const command&, std::string& why) {
    if (!s.frame.paused()) {
        why = "'step' while not paused (a running frame steps anyway)";
        return false;
    }
    s.frame.step();
    return true;
}

// The particles made so far go; the start scene makes one.
bool restarts(scriptstate& s, const command&, std::string&) {
    // Set to 1, not added to, so a script may make more than maxparticles in all as long as each
    // stretch between restarts stays within it. The obstacles and sources stay, unlike in
    // `resets`.
    if (!s.ended) s.particles = 1;
    return true;
}

// Everything goes: the particles, the obstacles, the sources; the
// parameters go back to their defaults, which the checks do not follow.
bool resets(scriptstate& s, const command&, std::string&) {
    // After the end nothing is carried out, so the state stays as the last frame left it.
    if (s.ended) return true;
    s.particles = 0;
    s.obstacles.clear();
    s.emitters.clear();
    return true;
}

// A recording is written a whole line at a time: a last line without its
// line end was cut off.
bool records(scriptstate& s, const command&, std::string&) {
    s.recording = true;
    return true;
}

// Gravity's two components, each in its range, are held to a length too.
bool gravityshort(scriptstate&, const command& c, std::string& why) {
    if (gravityholds(c.v0, c.v1)) return true;
    why = "gravity (" + numbertext("%g", static_cast<double>(c.v0)) + ", " +
          numbertext("%g", static_cast<double>(c.v1)) + ") is longer than " + numbertext("%g", static_cast<double>(gravitylength)) +
          " (gravity's length is at most that, each component from " +
          numbertext("%g", static_cast<double>(definition(parameter::gravityx).low)) + " to " +
          numbertext("%g", static_cast<double>(definition(parameter::gravityx).high)) + ")";
    return false;
}

// The obstacles: each line is carried out on the script's own set, so that
// a shape the box cannot take (out of the window, too thin or too thick,
// the 1001st) is the line's error.
std::string fixedtext(float v) { return numbertext("%g", static_cast<double>(v)); }
std::string numbers(float lo, float hi) { return fixedtext(lo) + " to " + fixedtext(hi); }

// Turns the set's answer into the line's error, for walls and discs alike. `size` is the letter
// the help gives the value, T or R, and lo and hi are its range; they are used only when the size
// itself was refused.
bool obstacletaken(obstaclestatus s, const char* size, float lo, float hi, std::string& why) {
    switch (s) {
        case obstaclestatus::ok:
            return true;
        case obstaclestatus::outside:
            why = "the shape's points must lie in the window: X from 0 to " + fixedtext(obstaclexmax) +
                  " and Y from 0 to " + fixedtext(obstacleymax);
            break;
        // Both sizes share one message, since the caller has already passed the letter and the
        // range that fit its shape.
        case obstaclestatus::thickness:
        case obstaclestatus::discradius:
            why = std::string(size) + " must be from " + numbers(lo, hi) + " pixels";
            break;
        case obstaclestatus::notfinite:
            why = "the values must be finite";
            break;
        case obstaclestatus::full:
            why = "the box holds " + std::to_string(maxobstacles) + " obstacles already";
            break;
    }
    return false;
}

// Adding the wall is itself the test: a shape that is taken stays in the set and counts towards
// the limit for later lines. After the end no shape is tried, so one that would be refused there
// is no error.
bool walls(scriptstate& s, const command& c, std::string& why) {
    if (s.ended) return true;
    return obstacletaken(s.obstacles.addwall(c.x, c.y, c.x1, c.y1, c.size), "T", thicknessmin, thicknessmax, why);
}

// The disc's radius is in `size`, the field that holds a wall's thickness; which of the two it
// means depends on the op.
bool discs(scriptstate& s, const command& c, std::string& why) {
    if (s.ended) return true;
    return obstacletaken(s.obstacles.adddisc(c.x, c.y, c.size), "R", discradiusmin, discradiusmax, why);
}

// Erasing where there is no obstacle is no error. The call matters all the same, because an
// obstacle that goes makes room under maxobstacles for later lines.
bool erases(scriptstate& s, const command& c, std::string&) {
    if (!s.ended) s.obstacles.erase(c.x, c.y);
    return true;
}

bool clears(scriptstate& s, const command&, std::string&) {
    if (!s.ended) s.obstacles.clear();
    return true;
}

// The sources, carried out on the script's own set like the obstacles.
bool emits(scriptstate& s, const command& c, std::string& why) {
    // The fields are shared with `wall`: here x1 and y1 hold the velocity, not a second point, and
    // n holds the rate.
    if (s.ended) return true;
    switch (s.emitters.add(c.x, c.y, c.x1, c.y1, c.n)) {
        case emitterstatus::ok:
            return true;
        case emitterstatus::outside:
            why = "a source must lie in the window: X from 0 to " + fixedtext(emitxmax) + " and Y from 0 to " +
                  fixedtext(emitymax);
            break;
        case emitterstatus::speed:
            why = "VX and VY must be from " + numbers(-emitspeedmax, emitspeedmax) + " pixels per step";
            break;
        case emitterstatus::rate:
            why = "RATE must be from 1 to " + std::to_string(emitratemax);
            break;
        case emitterstatus::notfinite:
            why = "the values must be finite";
            break;
        case emitterstatus::full:
            why = "the box holds " + std::to_string(maxemitters) + " sources already";
            break;
    }
    return false;
}

// A source that stops no longer counts in the rate `runs` multiplies by, so leaving this out would
// make the check refuse scripts that fit.
bool stopsemit(scriptstate& s, const command& c, std::string&) {
    if (!s.ended) s.emitters.stop(c.x, c.y);
    return true;
}

bool clearsemitters(scriptstate& s, const command&, std::string&) {
    if (!s.ended) s.emitters.clear();
    return true;
}

constexpr std::int64_t int32min = INT32_MIN, int32max = INT32_MAX;

// A row's place must be its op's, and its values stand in the order they are written, required
// ones first. The compact command list stores the values in that same order and keeps the op in
// seven bits, so ops must stay below 128. Rows share fields: n is the number of frames in
// `frames`, EVERY in the exports and RATE in `emit`. An empty listedas keeps a row out of the
// help, where a neighbouring row's text speaks for it.
constexpr commanddef rows[] = {
    commanddef("point", op::point, section::scene, "a particle at (X, Y)")
        .needs({coord("X", &command::x), coord("Y", &command::y)})
        .may({coord("FY", &command::fy, &command::hasfy)})
        .checkedby(makesone),
    commanddef("block", op::block, section::scene, "COLS x ROWS particles GAP apart")
        .needs({coord("X", &command::bx), coord("Y", &command::by), integer("COLS", &command::cols, 0, maxparticles),
                integer("ROWS", &command::rows, 0, maxparticles), coord("GAP", &command::gap)})
        .checkedby(makesblock),
    commanddef("pointer", op::pointer, section::input,
               "move the pointer (at N: from the next frame's\nN-th pointer reading on)")
        .needs({integer("X", &command::px, int32min, int32max), integer("Y", &command::py, int32min, int32max)})
        .may({word("at"), integer("N", &command::at, 1, int32max)})
        .checkedby(movesinorder),
    commanddef("hold", op::hold, section::input, "K: a, left or right")
        .needs({keyname("K", {key::a, key::left, key::right})})
        .checkedby(holds)
        .listedas("hold K / release K"),
    commanddef("release", op::release, section::input, "")
        .needs({keyname("K", {key::a, key::left, key::right})})
        .checkedby(holds)
        .listedas(""),
    commanddef("hit", op::hit, section::input, "one press, seen by the next frame")
        .needs({keyname("K", {key::space, key::escape})})
        .checkedby(hits)
        .listedas("hit space / hit escape"),
    commanddef("frames", op::frames, section::run, "run N frames")
        .needs({integer("N", &command::n, 0, int32max)})
        .checkedby(runs),
    commanddef("dump", op::dump, section::output, "one line per particle").may({word("decimal", &command::decimal)}),
    commanddef("start", op::start, section::scene, "the window program's first particle").checkedby(makesone),
    commanddef("picture", op::picture, section::output, "the frame as the window shows it")
        .needs({file("FILE.png", &command::path, ".png")}),
    commanddef("recording", op::recording, section::header, "first line of a recording from fluid2d --record")
        .needs({format("FORMAT", "1")})
        .first()
        .checkedby(records)
        .listedas("recording 1"),
    commanddef("pause", op::pause, section::run,
               "the frames that follow change nothing but the\nsteps asked for (the window's P)")
        .checkedby(pauses)
        .listedas("pause / resume"),
    commanddef("resume", op::resume, section::run, "").checkedby(pauses).listedas(""),
    commanddef("step", op::step, section::run, "one more paused frame pours and steps (N)").checkedby(steps),
    commanddef("restart", op::restart, section::run,
               "the start again: the particles go, the generator\nstarts afresh, then 'start' (R)")
        .checkedby(restarts),
    commanddef("view", op::view, section::output,
               "the view the window shows and 'picture' draws from\nhere on: squares, liquid, speed, density, pressure\nor neighbours (the fluid is the same in each)")
        .needs({viewnamed("NAME", &command::shown)}),
    // The exports: from here on, every EVERY-th frame (each one without it).
    commanddef("export vtk", op::exportvtk, section::output,
               "from here on, each frame (or every EVERY-th) as\nDIR/frame_N.vtk, legacy binary VTK, listed in\nDIR/frames.pvd")
        .needs({file("DIR", &command::path, "")})
        .may({integer("EVERY", &command::n, 1, int32max)}),
    commanddef("export csv", op::exportcsv, section::output,
               "the same frames as rows of one CSV file, written\nwhole when the export ends")
        .needs({file("FILE.csv", &command::path, ".csv")})
        .may({integer("EVERY", &command::n, 1, int32max)}),
    commanddef("export off", op::exportoff, section::output, "ends every export"),
    commanddef("set gravity", op::setgravity, section::parameters, "gravity, pixels per step per step (0 0.035)")
        .needs({setting("GX", parameter::gravityx, &command::v0), setting("GY", parameter::gravityy, &command::v1)})
        .checkedby(gravityshort),
    commanddef("set stiffness", op::setstiffness, section::parameters, "pressure stiffness k")
        .needs({setting("K", parameter::stiffness, &command::v0)}),
    commanddef("set nearstiffness", op::setnearstiffness, section::parameters, "near-pressure stiffness k_near")
        .needs({setting("KN", parameter::nearstiffness, &command::v0)}),
    commanddef("set restdensity", op::setrestdensity, section::parameters, "rest density (10)")
        .needs({setting("R", parameter::restdensity, &command::v0)}),
    commanddef("set viscosity", op::setviscosity, section::parameters, "linear and quadratic viscosity (0 0)")
        .needs({setting("SIGMA", parameter::sigma, &command::v0), setting("BETA", parameter::beta, &command::v1)}),
    commanddef("set default", op::setdefault, section::parameters, "every parameter back to its default"),
    commanddef("params", op::params, section::output, "the parameters in force, as the set lines that give them"),
    commanddef("wall", op::wall, section::scene,
               "an obstacle: a wall T thick from (X0, Y0) to (X1, Y1),\nround at its ends")
        .needs({coord("X0", &command::x), coord("Y0", &command::y), coord("X1", &command::x1),
                coord("Y1", &command::y1), coord("T", &command::size)})
        .checkedby(walls),
    commanddef("disc", op::disc, section::scene, "an obstacle: a disc of radius R at (X, Y)")
        .needs({coord("X", &command::x), coord("Y", &command::y), coord("R", &command::size)})
        .checkedby(discs),
    commanddef("erase", op::erase, section::scene, "the obstacles under (X, Y) go")
        .needs({coord("X", &command::x), coord("Y", &command::y)})
        .checkedby(erases),
    commanddef("clear", op::clear, section::scene, "every obstacle goes")
        .needs({word("obstacles")})
        .checkedby(clears),
    commanddef("emit", op::emit, section::scene,
               "a source: RATE particles a working frame at (X, Y),\nmoving VX, VY pixels per step")
        .needs({coord("X", &command::x), coord("Y", &command::y), coord("VX", &command::x1),
                coord("VY", &command::y1), integer("RATE", &command::n, 1, emitratemax)})
        .checkedby(emits),
    commanddef("stop emit", op::stopemit, section::scene, "the sources within 10 pixels of (X, Y) stop")
        .needs({coord("X", &command::x), coord("Y", &command::y)})
        .checkedby(stopsemit),
    commanddef("clear emitters", op::clearemitters, section::scene, "every source stops").checkedby(clearsemitters),
    commanddef("reset", op::reset, section::run,
               "the box as the program makes it, for a change of scene:\nno particles, obstacles or sources, every parameter\nat its default, the generator afresh; no particle made")
        .checkedby(resets),
};

// Run by the compiler: row 0 must hold op 0, row 1 op 1 and so on. With `point` and `block`
// swapped, the first row would hold op 1 and the build would stop, where otherwise `definition`
// would return the wrong row.
constexpr bool inoporder() {
    std::size_t i = 0;
    for (const commanddef& d : rows)
        if (static_cast<std::size_t>(d.what) != i++) return false;
    return true;
}
static_assert(inoporder(), "the rows come in the order of op, so that a command's row is found by its op");

// Indexed by the key's value in `keyword`, so the order must be that of the enum; no assertion
// checks it.
constexpr const char* keynames[] = {"a", "left", "right", "space", "escape"};

// The names from first up to but not including last, with a blank before each but the first; an
// empty range gives an empty text.
std::string withblanks(const value* first, const value* last) {
    std::string text;
    for (const value* v = first; v != last; ++v) text += std::string(v == first ? "" : " ") + v->name;
    return text;
}

}  // namespace

// The line counts too, so the same command on two lines is not equal. Numbers compare by value: 0
// equals -0, and a NaN makes a command unequal even to itself. A field added to `command` must be
// added here by hand.
bool operator==(const command& a, const command& b) {
    return a.what == b.what && a.line == b.line && a.x == b.x && a.y == b.y && a.fy == b.fy && a.hasfy == b.hasfy &&
           a.bx == b.bx && a.by == b.by && a.gap == b.gap && a.cols == b.cols && a.rows == b.rows && a.px == b.px &&
           a.py == b.py && a.n == b.n && a.at == b.at && a.which == b.which && a.path == b.path &&
           a.decimal == b.decimal && a.shown == b.shown && a.v0 == b.v0 && a.v1 == b.v1 && a.x1 == b.x1 &&
           a.y1 == b.y1 && a.size == b.size;
}

const commanddef* commandtable::begin() const { return rows; }
const commanddef* commandtable::end() const { return rows + sizeof rows / sizeof rows[0]; }

// Found by index, without a search or a range check, so `what` must be an op that has a row.
const commanddef& definition(op what) { return rows[static_cast<std::size_t>(what)]; }

// The whole name must match, blank included, as in "export vtk"; nullptr when no row has it.
const commanddef* findcommand(std::string_view name) {
    for (const commanddef& d : rows)
        if (name == d.name) return &d;
    return nullptr;
}

// The values as the help writes them, the optional group in brackets: `point` gives "X Y [FY]",
// `pointer` gives "X Y [at N]", `dump` gives "[decimal]", and a row without values gives an empty
// text.
std::string valuesform(const commanddef& d) {
    const value* values = d.values.data();
    std::string text = withblanks(values, values + d.required);
    if (d.count > d.required)
        text += (d.required > 0 ? " [" : "[") + withblanks(values + d.required, values + d.count) + "]";
    return text;
}

// `words` tells the caller how many words the name takes up, and it is set whether or not a row is
// found. Only a first word equal to setword draws in the second; any other is looked up alone.
const commanddef* findcommand(std::string_view first, std::string_view second, std::size_t& words) {
    words = 1;
    if (first != setword) return findcommand(first);
    words = 2;
    for (const commanddef& d : rows) {
        const std::string_view name(d.name);
        // Compares without building the joined name. The lengths come first, so that the index and
        // the substr after them stay inside the name: "set gravity" has 11 letters, 3 + 1 + 7.
        if (name.size() == first.size() + 1 + second.size() && name.substr(0, first.size()) == first &&
            name[first.size()] == ' ' && name.substr(first.size() + 1) == second)
            return &d;
    }
    return nullptr;
}

std::string rangetext(parameter p) {
    const parameterdef& d = definition(p);
    // The ends are the floats nearest short decimals, which %g gives back.
    return std::string(d.name) + " from " + numbertext("%g", static_cast<double>(d.low)) + " to " +
           numbertext("%g", static_cast<double>(d.high));
}

bool applyset(const command& c, parameters& ps) {
    if (c.what == op::setdefault) {
        ps = parameters();
        return true;
    }
    // The row's values together: gravity's length is of both.
    const commanddef& d = definition(c.what);
    // Worked on a copy, so that a refused command leaves `ps` exactly as it was.
    parameters next = ps;
    for (std::size_t i = 0; i < d.count; ++i) {
        const value& v = d.values[i];
        // The row joins two fields: v.single is where the command holds the value, and v.param
        // leads to the member of `parameters` it belongs in.
        if (v.what == value::kind::setting) next.*definition(v.param).field = c.*v.single;
    }
    // Tested once, after all the row's values are in. Tested one by one, a good pair could fail on
    // the way, the new first component being too long together with the old second one.
    if (!valid(next)) return false;
    ps = next;
    return true;
}

namespace {
// The rows that set parameters from values, in the table's order.
bool setsvalues(const commanddef& d) { return d.count > 0 && d.values[0].what == value::kind::setting; }

// The command of row `d` that sets its parameters to their values in `ps`.
command setcommand(const commanddef& d, const parameters& ps) {
    command c;
    c.what = d.what;
    // Reads `single` of each value without a test, while setsvalues looks at the first value only;
    // a row that begins with a setting must therefore hold nothing but settings. The command's
    // line keeps its default.
    for (std::size_t i = 0; i < d.count; ++i) c.*d.values[i].single = valueof(ps, d.values[i].param);
    return c;
}
}  // namespace

std::string paramslines(const parameters& ps) {
    std::string text;
    for (const commanddef& d : rows) {
        // `set default` has no values, so it is passed over here along with the rows that set
        // nothing.
        if (!setsvalues(d)) continue;
        text += d.name;
        // Nine significant digits are enough for a float to read back as the same float, so the
        // lines give the parameters exactly: the float nearest 0.1 is written 0.100000001.
        for (std::size_t i = 0; i < d.count; ++i)
            text += " " + numbertext("%.9g", static_cast<double>(valueof(ps, d.values[i].param)));
        text += '\n';
    }
    return text;
}

// The commands that lead from one set of parameters to the other, in the table's order, with rows
// that already agree left out.
std::vector<command> setcommands(const parameters& from, const parameters& to) {
    std::vector<command> lines;
    if (from == to) return lines;
    for (const commanddef& d : rows) {
        if (!setsvalues(d)) continue;
        bool differs = false;
        // One differing value brings in the whole row, since a set line gives all its values: a
        // change of gravity's X alone still writes both components.
        for (std::size_t i = 0; i < d.count; ++i)
            differs = differs || !(valueof(from, d.values[i].param) == valueof(to, d.values[i].param));
        if (differs) lines.push_back(setcommand(d, to));
    }
    // When the goal is the defaults and two or more rows differ, one `set default` says the same.
    // A single differing row keeps its own line, which names what changed.
    if (to == parameters() && lines.size() > 1) {
        command c;
        c.what = op::setdefault;
        return {c};
    }
    return lines;
}

const char* keyword(key k) { return keynames[static_cast<std::size_t>(k)]; }

std::string commandhelp() {
    // The left column: the row's own text where listedas gave one, even an empty one, otherwise
    // the name and the form of its values.
    auto synopsis = [](const commanddef& d) {
        if (d.synopsis != nullptr) return std::string(d.synopsis);
        const std::string form = valuesform(d);
        return form.empty() ? std::string(d.name) : d.name + (" " + form);
    };
    std::size_t width = 0;
    // Measured over all rows before any is written, so that the padding below cannot go under
    // zero. The 2 is the gap after the longest entry: if that has 30 letters, width is 32 and an
    // entry of 20 gets 12 blanks.
    for (const commanddef& d : rows) width = std::max(width, synopsis(d).size() + 2);

    std::string text = "Commands, one a line ('#' starts a comment):\n";
    // The sections come in this order, and rows within one in the table's. A section not listed
    // here would have its commands missing from the help.
    for (const section s :
         {section::scene, section::input, section::run, section::parameters, section::output, section::header}) {
        for (const commanddef& d : rows) {
            const std::string left = synopsis(d);
            if (d.shown != s || left.empty()) continue;
            text += "  " + left + std::string(width - left.size(), ' ');
            for (const char* c = d.about; *c != '\0'; ++c) {
                text += *c;
                // A text of several lines goes on under its own first line, which starts after the
                // 2 blanks of the margin and the `width` letters of the left column.
                if (*c == '\n') text += std::string(width + 2, ' ');
            }
            text += '\n';
        }
    }
    return text;
}

}  // namespace fluid::script

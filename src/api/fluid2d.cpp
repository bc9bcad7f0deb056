// The library's C interface (include/fluid2d/fluid2d.h) over the programs'
// own code: every call that changes a world becomes a command of the script
// language, checked as the runner checks a script and carried out by the
// same player, whose frames are the window's (script/frame.h) on the same
// pool. Only pouring at a point and the readings reach the simulation
// directly.
#include "fluid2d/fluid2d.h"

#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/system.h"
#include "script/commands.h"
#include "script/player.h"
#include "script/reader.h"
#include "sim/scene.h"

using namespace fluid;

namespace {

// Written by failed alone, so a successful call leaves the earlier message in place. Being per
// thread, an error on one thread cannot overwrite the text another is reading.
thread_local std::string lastmessage;

// Hands the status back so that a caller can record the message and return in one statement. A
// frame count of -1, for instance, leaves "fluid2d_stepframes: frames -1 is negative".
int failed(int status, const char* function, const std::string& why) {
    lastmessage = std::string(function) + ": " + why;
    return status;
}

// The floating-point state the model computes in, for the length of one
// call; the caller's given back after.
class fpstate {
public:
    // The initializer saves the caller's state before the body replaces it; the other way round
    // the destructor would give back the library's own settings.
    fpstate() : saved_(platform::savefloatingpoint()) { platform::setupfloatingpoint(); }
    ~fpstate() { platform::loadfloatingpoint(saved_); }
    fpstate(const fpstate&) = delete;
    fpstate& operator=(const fpstate&) = delete;

private:
    std::uint64_t saved_;
};

// The report's lines, CR LF after each as the runner's console writes them.
class textconsole final : public console {
public:
    // Takes the place of a real console: reports collect in memory, where fluid2d_output lends
    // them out and carryout adds the dump and params text in order.
    void printline(const std::string& line) override {
        text += line;
        text += "\r\n";
    }
    std::string text;
};

}  // namespace

// Everything behind one handle. Members are built in the order declared and destroyed in reverse,
// so play, which is given w, ctx, script and out, has to stay below them, and the pool comes first
// so that it outlives its users.
struct fluid2d_world {
    // ctx.pool points into this same object, so a world must stay at one address; fluid2d_create
    // makes it with new and hands out the pointer.
    explicit fluid2d_world(int threads) : pool(threads), play(w, ctx, script, nullptr, out) { ctx.pool = &pool; }

    workers pool;
    world w;
    stepcontext ctx;
    // The commands not yet carried out: one at a time, emptied after each.
    script::commandlist script;
    // Its state is the running record of the script checks across calls: the particle count,
    // whether the scene has begun, whether the script has ended. Calls that add particles without
    // a script line must keep it up to date, as fluid2d_pour does.
    script::linereader reader;
    textconsole out;
    script::player play;
    // Raised by fluid2d_command and fluid2d_runscript once their lines have been accepted, so a
    // refused line uses up no number.
    int lines = 0;        // script lines read so far, for the messages
    // Set in guarded's handlers and not cleared again, since the world may be half changed. From
    // then on guarded and reading refuse it, while fluid2d_destroy still accepts it.
    bool broken = false;  // out of memory during a frame
    // Kept apart from out.text, so that a dump through the C call neither shows up in the output
    // nor moves the text lent by fluid2d_output.
    std::string dumped;   // fluid2d_dump's text
    // The view's arrays.
    std::vector<float> positions, velocities, densities, pressures;
    std::vector<std::int32_t> neighbours;
};

namespace {

// A frame that saw Escape ends a script: the checks start again as after a
// fresh start of the commands that follow, so that the world goes on.
void goon(fluid2d_world& f) {
    // Just these two marks are reset. The particle count and the rest of the checks stand, because
    // the world keeps its particles after an Escape.
    f.reader.state.ended = false;
    f.reader.state.escapepending = false;
}

// Carries out `c`, checked already: runs the player to the end of it.
int carryout(fluid2d_world& f, const script::command& c, const char* function) {
    // Dump and params do not go through the player: they only produce text, which is added
    // straight to out.text and so falls in order with the reports printed there.
    if (c.what == script::op::dump) {
        char line[script::dumplinesize];
        std::string text;
        // dumpline fills the shared buffer and returns the length that append takes from it.
        // lastpoint is the highest index, -1 in a world without particles, in which case the loop
        // adds nothing.
        for (std::int32_t i = 0; i <= f.w.lastpoint; ++i) text.append(line, script::dumpline(f.w.allpoints[i], c.decimal, line));
        f.out.text += text;
        return FLUID2D_OK;
    }
    if (c.what == script::op::params) {
        f.out.text += script::paramslines(f.w.params);
        return FLUID2D_OK;
    }
    // The list is emptied before c goes in, so what an Escape or a failed write left undone of an
    // earlier command cannot run now. rewound() comes last, once the list holds the command the
    // player is to start on.
    f.script.empty_out();
    f.script.push_back(c);
    f.play.rewound();
    for (;;) {
        switch (f.play.next()) {
            case script::player::result::frame:
                // Goes round the outer loop, not the switch: the player gives control back after a
                // frame and is asked again until the command ends, sees Escape or fails.
                continue;
            case script::player::result::ended:
                return FLUID2D_OK;
            case script::player::result::escaped:
                // Resets the checks before returning, so the caller can go on with the next call.
                // The rest of the command is dropped: an Escape in the first frame of ten leaves
                // nine that do not run.
                goon(f);
                return FLUID2D_ESCAPED;
            case script::player::result::failed:
                // A file that could not be written does not mark the world broken; later calls
                // still work on it.
                return failed(FLUID2D_ERROR_WRITE, function, f.play.status.failure);
        }
    }
}

// Checks `c` as a script line would be checked, then carries it out.
int submit(fluid2d_world& f, const script::command& c, const char* function) {
    std::string why;
    script::scriptstate& state = f.reader.state;
    // checkcommand works on the live state, so a copy is kept and put back on refusal; a call that
    // fails then leaves the checks as they were.
    const script::scriptstate before = state;
    if (!script::checkcommand(state, c, why)) {
        state = before;
        // The status is picked from the wording: a refusal that mentions "particles" becomes
        // FLUID2D_ERROR_LIMIT and the others FLUID2D_ERROR_COMMAND. Changing checkcommand's
        // messages can therefore change what callers get back.
        const bool limit = why.find("particles") != std::string::npos;
        return failed(limit ? FLUID2D_ERROR_LIMIT : FLUID2D_ERROR_COMMAND, function, why);
    }
    return carryout(f, c, function);
}

// Fields not set by the caller keep the defaults of script::command, so each caller fills in just
// the ones its command reads.
script::command commandof(script::op what) {
    script::command c;
    c.what = what;
    return c;
}

// The body of every call on a world: the handle checked, the floating-point
// state set, and every exception turned into a status.
template <typename body>
int guarded(fluid2d_world* f, const char* function, body&& run) {
    // Null has to be ruled out before broken is read through the handle.
    if (f == nullptr) return failed(FLUID2D_ERROR_ARGUMENT, function, "the world is null");
    if (f->broken)
        return failed(FLUID2D_ERROR_BROKEN, function, "the world ran out of memory in an earlier call; destroy it");
    try {
        // Inside the try block on purpose: if run throws, the caller's floating-point state is
        // restored during unwinding, before a handler below runs.
        fpstate fp;
        return run(*f);
    } catch (const std::bad_alloc&) {
        // The exception may have come halfway through a change, with the particles and the checks
        // no longer agreeing, so the world is closed to further use.
        f->broken = true;
        return failed(FLUID2D_ERROR_MEMORY, function, "out of memory");
    } catch (const std::exception& e) {
        // Other standard exceptions are treated as just as damaging and share the memory status;
        // the message tells them apart.
        f->broken = true;
        return failed(FLUID2D_ERROR_MEMORY, function, e.what());
    }
}

// The same for the readings, which change nothing.
template <typename body>
int reading(const fluid2d_world* f, const char* function, body&& run) {
    if (f == nullptr) return failed(FLUID2D_ERROR_ARGUMENT, function, "the world is null");
    if (f->broken)
        return failed(FLUID2D_ERROR_BROKEN, function, "the world ran out of memory in an earlier call; destroy it");
    // Unlike guarded, this sets no floating-point state, as the readings only copy stored values,
    // and leaves broken alone when memory runs out, since the world has not changed.
    try {
        return run(*f);
    } catch (const std::bad_alloc&) {
        return failed(FLUID2D_ERROR_MEMORY, function, "out of memory");
    }
}

int nullpointer(const char* function, const char* name) {
    return failed(FLUID2D_ERROR_ARGUMENT, function, std::string(name) + " is null");
}

// Two floats per particle from `first` and `second` of each.
int copypairs(const fluid2d_world* f, const char* function, float* out, std::size_t capacity,
              float point::*first, float point::*second) {
    // The lambda needs its explicit int: it returns both an int from failed and the enum constant
    // FLUID2D_OK, from which C++ could not deduce a single type.
    return reading(f, function, [&](const fluid2d_world& g) -> int {
        if (out == nullptr) return nullpointer(function, "out");
        const auto n = static_cast<std::size_t>(g.w.lastpoint + 1);
        // Checked before the first write, so a refusal leaves the caller's array untouched. Three
        // particles need a capacity of 6, and particle 2 lands in out[4] and out[5]. A larger
        // array is fine; its tail is not written.
        if (capacity < 2 * n)
            return failed(FLUID2D_ERROR_ARGUMENT, function,
                          "capacity " + std::to_string(capacity) + " is less than 2 x " + std::to_string(n) +
                              " particles");
        for (std::int32_t i = 0; i <= g.w.lastpoint; ++i) {
            const point& p = g.w.allpoints[i];
            out[2 * static_cast<std::size_t>(i)] = p.*first;
            out[2 * static_cast<std::size_t>(i) + 1] = p.*second;
        }
        return FLUID2D_OK;
    });
}

// Runs one frame with borrowed input: the player's pointer and buttons are saved, replaced, and
// put back. The A key is not touched, so if it is held this frame also pours, at (x, y).
int oneframe(fluid2d_world& f, int button, int x, int y, const char* function) {
    script::scriptedinput& in = f.play.input();
    const int px = in.px, py = in.py, left = in.leftdown, right = in.rightdown;
    // Written straight into the player's input, not as pointer and hold commands, so the reader's
    // checks do not see a change that is undone before the call returns.
    in.px = x;
    in.py = y;
    in.leftdown = button == button_left ? 1 : 0;
    in.rightdown = button == button_right ? 1 : 0;
    script::command frame = commandof(script::op::frames);
    frame.n = 1;
    // The status is kept so that the input is restored whatever the outcome, Escape and errors
    // included. An exception skips the restoring, but guarded then marks the world broken and no
    // later frame reads the input.
    const int status = submit(f, frame, function);
    in.px = px;
    in.py = py;
    in.leftdown = left;
    in.rightdown = right;
    return status;
}

// One flag for the process, because the thread start hooks are set on the workers class and serve
// the pools of all worlds.
std::once_flag threadstartset;

}  // namespace

extern "C" {

const char* fluid2d_lasterror(void) { return lastmessage.c_str(); }

// Names must match the header's enum; a status added there reads "unknown" until it has a case
// here.
const char* fluid2d_statusname(int status) {
    switch (status) {
        case FLUID2D_OK: return "FLUID2D_OK";
        case FLUID2D_ESCAPED: return "FLUID2D_ESCAPED";
        case FLUID2D_ERROR_ARGUMENT: return "FLUID2D_ERROR_ARGUMENT";
        case FLUID2D_ERROR_COMMAND: return "FLUID2D_ERROR_COMMAND";
        case FLUID2D_ERROR_LIMIT: return "FLUID2D_ERROR_LIMIT";
        case FLUID2D_ERROR_MEMORY: return "FLUID2D_ERROR_MEMORY";
        case FLUID2D_ERROR_THREADS: return "FLUID2D_ERROR_THREADS";
        case FLUID2D_ERROR_WRITE: return "FLUID2D_ERROR_WRITE";
        case FLUID2D_ERROR_BROKEN: return "FLUID2D_ERROR_BROKEN";
        default: return "unknown";
    }
}

const char* fluid2d_version(void) { return FLUID_VERSION; }

const char* fluid2d_arithmetic(void) { return FLUID_ARITHMETIC_PORTABLE ? "portable" : "x87"; }

int fluid2d_create(int threads, fluid2d_world** out) {
    const char* function = "fluid2d_create";
    // There is no world yet for guarded to check, so this function tests its arguments and catches
    // exceptions itself.
    if (out == nullptr) return nullpointer(function, "out");
    if (threads < 0 || threads > workers::most)
        return failed(FLUID2D_ERROR_ARGUMENT, function,
                      "threads " + std::to_string(threads) + " is out of range 0.." + std::to_string(workers::most));
    try {
        fpstate fp;
        // New threads compute as the thread that makes the pool, whose state
        // fpstate has just set.
        std::call_once(threadstartset, [] {
            // call_once lets worlds be created on several threads at the same time while the hooks
            // are set a single time, before the first pool is started.
            workers::setthreadstart({&platform::savefloatingpoint, &platform::loadfloatingpoint});
        });
        *out = new fluid2d_world(threads == 0 ? defaultthreadcount() : threads);
        // The caller's pointer is assigned only once the constructor has finished, so a failure
        // leaves it as it was.
        return FLUID2D_OK;
    } catch (const std::system_error& e) {
        // Thread creation reports failure as std::system_error. It derives from std::exception, so
        // this handler has to stand before the general one to give the threads status.
        return failed(FLUID2D_ERROR_THREADS, function, std::string("cannot start the threads: ") + e.what());
    } catch (const std::bad_alloc&) {
        return failed(FLUID2D_ERROR_MEMORY, function, "out of memory");
    } catch (const std::exception& e) {
        return failed(FLUID2D_ERROR_MEMORY, function, e.what());
    }
}

// Deleting null does nothing, which is how a null world is accepted. A broken world is deleted in
// the same way.
void fluid2d_destroy(fluid2d_world* world) { delete world; }

int fluid2d_threads(const fluid2d_world* world, int* threads) {
    return reading(world, "fluid2d_threads", [&](const fluid2d_world& f) -> int {
        if (threads == nullptr) return nullpointer("fluid2d_threads", "threads");
        *threads = f.pool.count();
        return FLUID2D_OK;
    });
}

int fluid2d_addparticle(fluid2d_world* world, float x, float y) {
    const char* function = "fluid2d_addparticle";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        // Tested before submit so that infinities and NaN come back as FLUID2D_ERROR_ARGUMENT and
        // do not reach the script checks.
        if (!std::isfinite(x) || !std::isfinite(y))
            return failed(FLUID2D_ERROR_ARGUMENT, function, "x and y must be finite");
        script::command c = commandof(script::op::point);
        c.x = x;
        c.y = y;
        return submit(f, c, function);
    });
}

int fluid2d_addblock(fluid2d_world* world, double x, double y, int32_t cols, int32_t rows, double gap) {
    const char* function = "fluid2d_addblock";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(gap))
            return failed(FLUID2D_ERROR_ARGUMENT, function, "x, y and gap must be finite");
        // A double can be finite and still too large for the particles' single precision: 1e39 is
        // beyond the largest float, about 3.4e38.
        if (!std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y)))
            return failed(FLUID2D_ERROR_ARGUMENT, function, "x and y must be finite in single precision");
        if (cols < 0 || rows < 0)
            return failed(FLUID2D_ERROR_ARGUMENT, function,
                          "cols " + std::to_string(cols) + " and rows " + std::to_string(rows) + " must not be negative");
        script::command c = commandof(script::op::block);
        c.bx = x;
        c.by = y;
        c.cols = cols;
        c.rows = rows;
        c.gap = gap;
        return submit(f, c, function);
    });
}

int fluid2d_startscene(fluid2d_world* world) {
    return guarded(world, "fluid2d_startscene",
                   [&](fluid2d_world& f) -> int { return submit(f, commandof(script::op::start), "fluid2d_startscene"); });
}

int fluid2d_pour(fluid2d_world* world, int x, int y) {
    const char* function = "fluid2d_pour";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        script::scriptstate& state = f.reader.state;
        // Pouring at a point does not go through submit, so the limit is tested here, before
        // anything changes. With six particles a pour and 2147483647 as the limit, a world of
        // 2147483641 can still pour and one of 2147483642 cannot.
        if (state.particles + pourcount > script::maxparticles)
            return failed(FLUID2D_ERROR_LIMIT, function, "the world would have more than 2147483647 particles");
        // A temporary input carrying just the pointer, so the pointer set for the coming frames
        // stays where it is.
        script::scriptedinput at;
        at.px = x;
        at.py = y;
        // Draws from the player's own generator, so this pour moves on the same random sequence
        // that frames with A held use, and later pours depend on it.
        pour(f.w, at, f.play.generator());
        // The bookkeeping the script checks would have done. Without it later limit checks would
        // count too few particles.
        state.particles += pourcount;
        state.begun = true;
        return FLUID2D_OK;
    });
}

int fluid2d_setpointer(fluid2d_world* world, int x, int y) {
    const char* function = "fluid2d_setpointer";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        script::command c = commandof(script::op::pointer);
        c.px = x;
        c.py = y;
        return submit(f, c, function);
    });
}

int fluid2d_setbutton(fluid2d_world* world, int button, int down) {
    const char* function = "fluid2d_setbutton";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        // Needed before the choice below, which would take any value other than left as the right
        // button.
        if (button != FLUID2D_BUTTON_LEFT && button != FLUID2D_BUTTON_RIGHT)
            return failed(FLUID2D_ERROR_ARGUMENT, function,
                          "button " + std::to_string(button) + " is neither FLUID2D_BUTTON_LEFT (1) nor FLUID2D_BUTTON_RIGHT (2)");
        script::command c = commandof(down != 0 ? script::op::hold : script::op::release);
        c.which = button == FLUID2D_BUTTON_LEFT ? script::key::left : script::key::right;
        return submit(f, c, function);
    });
}

int fluid2d_setkey(fluid2d_world* world, int key, int down) {
    const char* function = "fluid2d_setkey";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (key != FLUID2D_KEY_A)
            return failed(FLUID2D_ERROR_ARGUMENT, function,
                          "key " + std::to_string(key) + " is not FLUID2D_KEY_A (65), the one key held");
        script::command c = commandof(down != 0 ? script::op::hold : script::op::release);
        c.which = script::key::a;
        return submit(f, c, function);
    });
}

int fluid2d_hitkey(fluid2d_world* world, int key) {
    const char* function = "fluid2d_hitkey";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (key != FLUID2D_KEY_SPACE && key != FLUID2D_KEY_ESCAPE)
            return failed(FLUID2D_ERROR_ARGUMENT, function,
                          "key " + std::to_string(key) + " is neither FLUID2D_KEY_SPACE (32) nor FLUID2D_KEY_ESCAPE (27)");
        script::command c = commandof(script::op::hit);
        // Only the two keys let through above arrive here, so whatever is not space is Escape.
        c.which = key == FLUID2D_KEY_SPACE ? script::key::space : script::key::escape;
        return submit(f, c, function);
    });
}

int fluid2d_pull(fluid2d_world* world, int x, int y) {
    return guarded(world, "fluid2d_pull", [&](fluid2d_world& f) -> int { return oneframe(f, button_left, x, y, "fluid2d_pull"); });
}

int fluid2d_swirl(fluid2d_world* world, int x, int y) {
    return guarded(world, "fluid2d_swirl",
                   [&](fluid2d_world& f) -> int { return oneframe(f, button_right, x, y, "fluid2d_swirl"); });
}

int fluid2d_step(fluid2d_world* world) { return fluid2d_stepframes(world, 1); }

int fluid2d_stepframes(fluid2d_world* world, int32_t frames) {
    // fluid2d_step calls this function with 1, and the name in error messages is chosen by that
    // count; a direct call for a single frame is reported as fluid2d_step too.
    const char* function = frames == 1 ? "fluid2d_step" : "fluid2d_stepframes";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (frames < 0)
            return failed(FLUID2D_ERROR_ARGUMENT, function, "frames " + std::to_string(frames) + " is negative");
        script::command c = commandof(script::op::frames);
        c.n = frames;
        return submit(f, c, function);
    });
}

int fluid2d_command(fluid2d_world* world, const char* line) {
    const char* function = "fluid2d_command";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (line == nullptr) return nullpointer(function, "line");
        const std::string_view text(line);
        // One call carries one command: the code below runs only the front of what was read, so
        // text with several lines is turned away here.
        if (text.find('\n') != std::string_view::npos)
            return failed(FLUID2D_ERROR_ARGUMENT, function, "the line holds a line end (fluid2d_runscript takes several)");
        std::vector<script::command> read;
        script::scripterror err;
        // The reader checks the line as it reads it, against the state left by earlier calls. The
        // number is passed as lines + 1 but stored only after success, so a corrected retry gets
        // the same number.
        if (!f.reader.line(f.lines + 1, text, read, err))
            return failed(FLUID2D_ERROR_COMMAND, function, "line " + std::to_string(err.line) + ": " + err.message);
        ++f.lines;
        // Goes to carryout, not submit, because the command has passed the checks already and a
        // second pass would count its effects twice. Blank and comment lines yield no command, yet
        // are counted as lines.
        return read.empty() ? FLUID2D_OK : carryout(f, read.front(), function);
    });
}

int fluid2d_runscript(fluid2d_world* world, const char* text, size_t length) {
    const char* function = "fluid2d_runscript";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (text == nullptr) return nullpointer(function, "text");
        // The whole text read and checked first, on a copy of the checks.
        script::linereader reader = f.reader;
        std::vector<script::command> read;
        script::scripterror err;
        const std::string_view all(text, length);
        // Error messages count from 1 within this text, whatever number of lines the world has
        // read before.
        int number = 0;
        for (std::size_t pos = 0; pos < all.size();) {
            // A last line without a line end runs to the end of the text. For "start\nframes 5\n",
            // 15 bytes, the lines begin at 0 and 6, and pos then reaches 15 and stops the loop
            // with no empty third line.
            std::size_t end = all.find('\n', pos);
            if (end == std::string_view::npos) end = all.size();
            std::string_view line = all.substr(pos, end - pos);
            // Drops one carriage return, so scripts with CR LF line ends read the same as those
            // with LF.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!reader.line(++number, line, read, err))
                return failed(FLUID2D_ERROR_COMMAND, function, "line " + std::to_string(err.line) + ": " + err.message);
            // A recording's every line ends, as the runner holds it: a last
            // line without its end was cut off.
            if (reader.state.recording && end == all.size())
                return failed(FLUID2D_ERROR_COMMAND, function,
                              "line " + std::to_string(number) + ": the line has no line end: the recording was cut off here");
            pos = end + 1;
        }
        // Taken over only now that the whole text has passed; each earlier return leaves the
        // world's own reader as it was. It comes before the run so that an Escape resets the marks
        // in the state that is kept.
        f.reader = reader;
        f.lines += number;
        for (const script::command& c : read) {
            const int status = carryout(f, c, function);
            // Escape ends the script as an error does, and the commands after it are not carried
            // out.
            if (status != FLUID2D_OK) return status;
        }
        return FLUID2D_OK;
    });
}

int fluid2d_count(const fluid2d_world* world, int32_t* count) {
    return reading(world, "fluid2d_count", [&](const fluid2d_world& f) -> int {
        if (count == nullptr) return nullpointer("fluid2d_count", "count");
        *count = f.w.lastpoint + 1;
        return FLUID2D_OK;
    });
}

int fluid2d_positions(const fluid2d_world* world, float* out, size_t capacity) {
    return copypairs(world, "fluid2d_positions", out, capacity, &point::x, &point::y);
}
int fluid2d_velocities(const fluid2d_world* world, float* out, size_t capacity) {
    return copypairs(world, "fluid2d_velocities", out, capacity, &point::vx, &point::vy);
}
int fluid2d_densities(const fluid2d_world* world, float* out, size_t capacity) {
    return copypairs(world, "fluid2d_densities", out, capacity, &point::rho, &point::rho_near);
}
int fluid2d_pressures(const fluid2d_world* world, float* out, size_t capacity) {
    return copypairs(world, "fluid2d_pressures", out, capacity, &point::press, &point::press_near);
}

int fluid2d_neighbourcounts(const fluid2d_world* world, int32_t* out, size_t capacity) {
    const char* function = "fluid2d_neighbourcounts";
    return reading(world, function, [&](const fluid2d_world& f) -> int {
        if (out == nullptr) return nullpointer(function, "out");
        const auto n = static_cast<std::size_t>(f.w.lastpoint + 1);
        if (capacity < n)
            return failed(FLUID2D_ERROR_ARGUMENT, function,
                          "capacity " + std::to_string(capacity) + " is less than " + std::to_string(n) + " particles");
        for (std::int32_t i = 0; i <= f.w.lastpoint; ++i) out[i] = f.w.allpoints[i].neighborcnt;
        return FLUID2D_OK;
    });
}

int fluid2d_getview(fluid2d_world* world, fluid2d_view* view) {
    const char* function = "fluid2d_getview";
    // Goes through guarded, not reading, because it refills arrays the world owns. Resizing may
    // move them and the loop overwrites them, so the pointers of an earlier view end here.
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (view == nullptr) return nullpointer(function, "view");
        const auto n = static_cast<std::size_t>(f.w.lastpoint + 1);
        f.positions.resize(2 * n);
        f.velocities.resize(2 * n);
        f.densities.resize(2 * n);
        f.pressures.resize(2 * n);
        f.neighbours.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const point& p = f.w.allpoints[static_cast<std::int32_t>(i)];
            f.positions[2 * i] = p.x;
            f.positions[2 * i + 1] = p.y;
            f.velocities[2 * i] = p.vx;
            f.velocities[2 * i + 1] = p.vy;
            f.densities[2 * i] = p.rho;
            f.densities[2 * i + 1] = p.rho_near;
            f.pressures[2 * i] = p.press;
            f.pressures[2 * i + 1] = p.press_near;
            f.neighbours[i] = p.neighborcnt;
        }
        // Filled in after the arrays are complete, so a failed call leaves the caller's view
        // alone. In a world without particles the count is 0 and the pointers may be null, so
        // callers must go by the count.
        view->count = static_cast<std::int32_t>(n);
        view->positions = f.positions.data();
        view->velocities = f.velocities.data();
        view->densities = f.densities.data();
        view->pressures = f.pressures.data();
        view->neighbours = f.neighbours.data();
        return FLUID2D_OK;
    });
}

int fluid2d_output(const fluid2d_world* world, const char** text, size_t* length) {
    return reading(world, "fluid2d_output", [&](const fluid2d_world& f) -> int {
        // Both pointers are tested before either is written. The text lent is the live buffer, not
        // a copy, and printing more can move it.
        if (text == nullptr) return nullpointer("fluid2d_output", "text");
        if (length == nullptr) return nullpointer("fluid2d_output", "length");
        *text = f.out.text.c_str();
        *length = f.out.text.size();
        return FLUID2D_OK;
    });
}

int fluid2d_clearoutput(fluid2d_world* world) {
    return guarded(world, "fluid2d_clearoutput", [&](fluid2d_world& f) -> int {
        f.out.text.clear();
        return FLUID2D_OK;
    });
}

int fluid2d_dump(fluid2d_world* world, int decimal, const char** text, size_t* length) {
    const char* function = "fluid2d_dump";
    return guarded(world, function, [&](fluid2d_world& f) -> int {
        if (text == nullptr) return nullpointer(function, "text");
        if (length == nullptr) return nullpointer(function, "length");
        char line[script::dumplinesize];
        // Cleared only after the null checks, so a refused call leaves the text of the previous
        // dump valid.
        f.dumped.clear();
        for (std::int32_t i = 0; i <= f.w.lastpoint; ++i)
            f.dumped.append(line, script::dumpline(f.w.allpoints[i], decimal != 0, line));
        *text = f.dumped.c_str();
        *length = f.dumped.size();
        return FLUID2D_OK;
    });
}

}  // extern "C"

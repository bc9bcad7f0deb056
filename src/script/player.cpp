/*
 * Carries out a script's commands on a world, drawn one at a time from a cursor, and gives control
 * back after each simulated frame. Commands between frames act at once on the world, the scripted
 * input, the view, the exports or the dump stream, while a `frames` command sets a count that
 * next() then uses up one call at a time. run() is the loop around next(), and it closes the
 * exports once the script ends or a frame sees Escape. The status object is shared with the caller
 * throughout: it holds the line under way and, after a failure, the reason.
 */
#include "script/player.h"

#include <cerrno>
#include <cstring>

#include "arith/numbertext.h"
#include "render/picture.h"
#include "render/views.h"
#include "script/frame.h"
#include "script/scriptedinput.h"
#include "sim/random.h"
#include "sim/scene.h"

namespace fluid::script {

namespace {
// Gives a reference, so that hold and release share one assignment in next(). A key that is
// neither left nor right lands on `adown`.
int& keystate(scriptedinput& in, key which) {
    if (which == key::left) return in.leftdown;
    if (which == key::right) return in.rightdown;
    return in.adown;
}
}  // namespace

// One line a particle: its ID, twelve fields, its neighbour count. The
// fields in hexadecimal floating point (exact), or in decimal with nine
// significant digits, which tell every float apart (FLT_DECIMAL_DIG).
std::size_t dumpline(const point& p, bool decimal, char* line) {
    const char* format = decimal ? "%.9g" : "%a";
    const float fields[] = {p.x, p.y, p.fx, p.fy, p.vx, p.vy, p.ox, p.oy, p.rho, p.rho_near, p.press, p.press_near};
    std::size_t n = static_cast<std::size_t>(std::snprintf(line, dumplinesize, "%d", p.ID));
    for (const float f : fields) {
        line[n++] = ' ';
        // The length numbertext returns moves `n` on, so each field starts where the last one
        // ended and the room passed shrinks with it.
        n += numbertext(line + n, dumplinesize - n, format, static_cast<double>(f));
    }
    n += static_cast<std::size_t>(std::snprintf(line + n, dumplinesize - n, " %d\n", p.neighborcnt));
    return n;
}

int dump(const world& w, std::FILE* to, bool decimal) {
    // Cleared so that an errno left by earlier work is not given as the reason here. The stream's
    // error flag is sticky, though: a write that failed before this call still counts, as EIO if
    // nothing sets errno now.
    errno = 0;
    char line[dumplinesize];
    // `lastpoint` is an index, not a count: at -1 there are no particles and nothing is written.
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) std::fwrite(line, 1, dumpline(w.allpoints[i], decimal, line), to);
    std::fflush(to);
    if (std::ferror(to) == 0) return 0;
    return errno != 0 ? errno : EIO;
}

std::int64_t framesof(const std::vector<command>& script) { return framesof(commandlist(script)); }

// Keeps references to the script, the world and the context, so all three must outlive the player.
player::player(world& w, stepcontext& ctx, const commandlist& script, std::FILE* dumpto, console& out,
               watcher* watch, runstatus* track)
    : status(track != nullptr ? *track : own_), world_(w), context_(ctx), script_(script), at_(script),
      dumpto_(dumpto), out_(out), watch_(watch) {}

// Members are initialised in the order they are declared, whatever the order here: `ownscript_`
// stands before `script_` and `at_` in the class, so the list exists when they are bound to it.
// Moving it below them would break this.
player::player(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out,
               watcher* watch, runstatus* track)
    : own_(), ownscript_(std::make_unique<commandlist>(script)), status(track != nullptr ? *track : own_), world_(w),
      context_(ctx), script_(*ownscript_), at_(*ownscript_), dumpto_(dumpto), out_(out), watch_(watch) {}

bool player::picture(const command& c) {
    std::string why;
    bool ok = false;
    if (takepicture != nullptr) {
        ok = takepicture(world_, view_, c.path, why);
    } else {
        fluid::picture pic;
        drawview(world_, view_, {}, pic);
        ok = writepng(pic, c.path, why);
    }
    if (ok) return true;
    status.failure = "cannot write the picture " + c.path + ": " + why;
    return false;
}

// The reader has taken each shape on a set of its own, so the world takes
// it too; a script made otherwise is told.
bool player::obstacles(const command& c) {
    if (applyobstacle(c, world_) == obstaclestatus::ok) return true;
    status.failure = "the box cannot take the shape";
    return false;
}

// Dumps and reports go to standard output in both programs.
bool player::written(int error) {
    if (error == 0) return true;
    status.failure = std::string("cannot write standard output: ") + std::strerror(error);
    return false;
}

// Goes on past a failure so that each exporter gets its finish; the first reason is the one kept.
// The list is emptied either way, so a second call finds nothing to do and returns true.
bool player::finishexports() {
    bool ok = true;
    for (exporter& e : exports_) {
        std::string why;
        if (!e.finish(why) && ok) {
            status.failure = why;
            ok = false;
        }
    }
    exports_.clear();
    return ok;
}

// Commands run until one leaves frames to step. After `frames 3` this call and the next two step
// one frame each, and the command that follows waits for the fourth call; `frames 0` steps none
// and the loop goes straight on.
player::result player::next() {
    while (framesleft_ == 0) {
        // `over_` is tested first, so an ended script stays ended and its cursor is left alone
        // until rewound().
        if (over_ || !at_.next(current_)) {
            over_ = true;
            return result::ended;
        }
        const command& c = current_;
        status.line = c.line;
        switch (c.what) {
            case op::point: {
                point& p = addparticle(world_, c.x, c.y);
                if (c.hasfy) p.fy = c.fy;
                break;
            }
            case op::block:
                block(world_, c.bx, c.by, c.cols, c.rows, c.gap);
                break;
            case op::start:
                startscene(world_, rng_);
                break;
            case op::pointer:
                if (c.at == 0) {
                    in_.px = c.px;
                    in_.py = c.py;
                } else {
                    in_.moveat(c.at, c.px, c.py);
                }
                break;
            case op::hold:
            case op::release:
                keystate(in_, c.which) = c.what == op::hold ? 1 : 0;
                break;
            case op::hit:
                in_.hit(c.which == key::space ? key_space : key_escape);
                break;
            case op::frames:
                framesleft_ = c.n;
                break;
            case op::dump:
                if (watch_) watch_->beforedump();
                if (!written(dump(world_, dumpto_, c.decimal))) return result::failed;
                break;
            case op::picture:
                if (!picture(c)) return result::failed;
                break;
            case op::recording:
                break;
            case op::view:
                view_ = c.shown;
                break;
            case op::wall:
            case op::disc:
            case op::erase:
            case op::clear:
                if (!obstacles(c)) return result::failed;
                break;
            case op::emit:
            case op::stopemit:
            case op::clearemitters:
                applyemitter(c, world_);
                break;
            case op::pause:
            case op::resume:
            case op::step:
            case op::restart:
                apply(c.what, frame_, world_, rng_);
                break;
            case op::reset:
                reset(world_, rng_);
                break;
            case op::exportvtk:
            case op::exportcsv:
                // The exporter is given the count of frames done before it starts: opened after 10
                // frames, its first frame() call gets 11.
                exports_.emplace_back(c.what == op::exportvtk ? exporter::format::vtk : exporter::format::csv, c.path,
                                      c.n, status.framesdone);
                break;
            case op::exportoff:
                if (!finishexports()) return result::failed;
                break;
            case op::setgravity:
            case op::setstiffness:
            case op::setnearstiffness:
            case op::setrestdensity:
            case op::setviscosity:
            case op::setdefault:
                applyset(c, world_.params);
                break;
            case op::params: {
                const std::string text = paramslines(world_.params);
                errno = 0;
                std::fwrite(text.data(), 1, text.size(), dumpto_);
                std::fflush(dumpto_);
                if (!written(std::ferror(dumpto_) == 0 ? 0 : errno != 0 ? errno : EIO)) return result::failed;
                break;
            }
        }
    }
    --framesleft_;
    // After Escape both the frames left and the rest of the script are dropped, so the next call
    // returns ended. This last frame is not added to `framesdone`, nor passed to the exports or
    // the watcher.
    if (!runframe(frame_.take(), world_, context_, in_, out_, rng_, phases)) {
        framesleft_ = 0;
        over_ = true;
        return result::escaped;
    }
    in_.endframe();
    if (!written(out_.failure())) return result::failed;
    // Counted before the exports and the watcher are told, so the number they see includes this
    // frame.
    ++status.framesdone;
    status.particles = static_cast<std::int64_t>(world_.lastpoint) + 1;
    for (exporter& e : exports_)
        if (!e.frame(world_, status.framesdone, status.failure)) return result::failed;
    if (watch_) watch_->frame(status);
    return result::frame;
}

bool run(world& w, stepcontext& ctx, const commandlist& script, std::FILE* dumpto, console& out,
         runstatus& status, watcher* watch) {
    player play(w, ctx, script, dumpto, out, watch, &status);
    for (;;) {
        switch (play.next()) {
            case player::result::frame:
                continue;
            case player::result::escaped:
            case player::result::ended:
                // Escape ends a run as a success, and the exports are still finished; a failure
                // returns without that, which leaves its own reason in `status.failure`.
                return play.finishexports();
            case player::result::failed:
                return false;
        }
    }
}

bool run(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out) {
    runstatus status;
    // The temporary list lives until this call returns, which is as long as the player inside
    // refers to it. The status is local, so the caller learns that the run failed but not why.
    return run(w, ctx, commandlist(script), dumpto, out, status);
}

bool run(const std::vector<command>& script, std::FILE* dumpto, console& out) {
    world w;
    stepcontext ctx;
    return run(w, ctx, script, dumpto, out);
}

}  // namespace fluid::script

#include "script/player.h"

#include <cerrno>
#include <cstring>

#include "arith/numbertext.h"
#include "render/picture.h"
#include "script/frame.h"
#include "script/scriptedinput.h"
#include "sim/random.h"
#include "sim/scene.h"

namespace fluid::script {

namespace {
int& keystate(scriptedinput& in, key which) {
    if (which == key::left) return in.leftdown;
    if (which == key::right) return in.rightdown;
    return in.adown;
}
}  // namespace

// One line a particle: its ID, twelve fields, its neighbour count. The
// fields in hexadecimal floating point (exact), or in decimal with nine
// significant digits, which tell every float apart (FLT_DECIMAL_DIG).
int dump(const world& w, std::FILE* to, bool decimal) {
    errno = 0;
    const char* format = decimal ? "%.9g" : "%a";
    char line[512];
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        const float fields[] = {p.x, p.y, p.fx, p.fy, p.vx, p.vy, p.ox, p.oy, p.rho, p.rho_near, p.press, p.press_near};
        std::size_t n = static_cast<std::size_t>(std::snprintf(line, sizeof line, "%d", p.ID));
        for (const float f : fields) {
            line[n++] = ' ';
            n += numbertext(line + n, sizeof line - n, format, static_cast<double>(f));
        }
        n += static_cast<std::size_t>(std::snprintf(line + n, sizeof line - n, " %d\n", p.neighborcnt));
        std::fwrite(line, 1, n, to);
    }
    std::fflush(to);
    if (std::ferror(to) == 0) return 0;
    return errno != 0 ? errno : EIO;
}

std::int64_t framesof(const std::vector<command>& script) {
    std::int64_t frames = 0;
    bool escape = false;
    for (const command& c : script) {
        if (c.what == op::hit && c.which == key::escape) escape = true;
        if (c.what == op::frames && c.n > 0) {
            if (escape) break;  // that frame ends the run without a step
            frames += c.n;
        }
    }
    return frames;
}

player::player(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto,
               console& out, watcher* watch, runstatus* track)
    : status(track != nullptr ? *track : own_), world_(w), context_(ctx), script_(script), dumpto_(dumpto), out_(out),
      watch_(watch) {}

bool player::picture(const command& c) {
    std::string why;
    bool ok = false;
    if (takepicture != nullptr) {
        ok = takepicture(world_, c.path, why);
    } else {
        fluid::picture pic;
        drawpicture(world_, pic);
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

player::result player::next() {
    while (framesleft_ == 0) {
        if (at_ == script_.size()) return result::ended;
        const command& c = script_[at_++];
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
            case op::wall:
            case op::disc:
            case op::erase:
            case op::clear:
                if (!obstacles(c)) return result::failed;
                break;
            case op::pause:
            case op::resume:
            case op::step:
            case op::restart:
                apply(c.what, frame_, world_, rng_);
                break;
        }
    }
    --framesleft_;
    if (!runframe(frame_.take(), world_, context_, in_, out_, rng_, phases)) {
        framesleft_ = 0;
        at_ = script_.size();
        return result::escaped;
    }
    in_.endframe();
    if (!written(out_.failure())) return result::failed;
    ++status.framesdone;
    status.particles = static_cast<std::int64_t>(world_.lastpoint) + 1;
    if (watch_) watch_->frame(status);
    return result::frame;
}

bool run(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out,
         runstatus& status, watcher* watch) {
    player play(w, ctx, script, dumpto, out, watch, &status);
    for (;;) {
        switch (play.next()) {
            case player::result::frame:
                continue;
            case player::result::escaped:
            case player::result::ended:
                return true;
            case player::result::failed:
                return false;
        }
    }
}

bool run(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out) {
    runstatus status;
    return run(w, ctx, script, dumpto, out, status);
}

bool run(const std::vector<command>& script, std::FILE* dumpto, console& out) {
    world w;
    stepcontext ctx;
    return run(w, ctx, script, dumpto, out);
}

}  // namespace fluid::script

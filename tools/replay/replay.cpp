/*
 * Replays a list of commands against the simulation's global particle store and prints that store
 * on request. The full `run` resets the world, then carries out the commands strictly in order;
 * key and pointer settings live in one input object that persists from command to command until
 * changed. `dump` reads the same store, so what it prints depends on the frames stepped before it.
 * `framesof` predicts the step count without running anything, and so has to follow the same
 * Escape rule.
 */
#include "tools/replay/replay.h"

#include "platform/headless.h"
#include "platform/random.h"
#include "sim/frame.h"
#include "sim/records.h"

namespace fluid::replay {

namespace {
// Gives a reference, so one assignment serves both hold and release. A key other than left or
// right ends up at `adown`; the script checker lets only a, left and right reach here.
int& keystate(platform::scriptedinput& in, key which) {
    if (which == key::left) return in.leftdown;
    if (which == key::right) return in.rightdown;
    return in.adown;
}
}  // namespace

void dump(std::FILE* to, bool decimal) {
    // %.9g: nine significant digits tell every float apart (FLT_DECIMAL_DIG).
    const char* format = decimal ? "%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d\n"
                                 : "%d %a %a %a %a %a %a %a %a %a %a %a %a %d\n";
    // `lastpoint` is the index of the last live particle, not a count, hence the inclusive bound.
    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        const point& p = allpoints[i];
        std::fprintf(to, format, p.ID, static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.fx),
                     static_cast<double>(p.fy), static_cast<double>(p.vx), static_cast<double>(p.vy),
                     static_cast<double>(p.ox), static_cast<double>(p.oy), static_cast<double>(p.rho),
                     static_cast<double>(p.rho_near), static_cast<double>(p.press), static_cast<double>(p.press_near),
                     p.neighborcnt);
    }
    // Pushes the lines out of the stream's buffer, so a finished dump survives if a later command
    // throws.
    std::fflush(to);
}

// For example, `frames 10`, `hit escape`, `frames 0`, `frames 5` gives 10: the zero count steps
// nothing and leaves Escape waiting for the 5.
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

void run(const std::vector<command>& script, std::FILE* dumpto, platform::console& out) {
    runstatus status;
    run(script, dumpto, out, status);
}

void run(const std::vector<command>& script, std::FILE* dumpto, platform::console& out, runstatus& status,
         watcher* watch) {
    resetworld();
    platform::scriptedinput in;
    platform::random rng;
    for (const command& c : script) {
        // Set before the command starts, so an exception thrown inside it is reported against the
        // right line.
        status.line = c.line;
        switch (c.what) {
            case op::point: {
                point& p = addparticle(c.x, c.y);
                if (c.hasfy) p.fy = c.fy;
                break;
            }
            case op::block:
                // Row by row, computed in double and rounded once per coordinate. The checker
                // tests the far corner with this same formula, so change both together.
                for (std::int32_t r = 0; r < c.rows; ++r)
                    for (std::int32_t col = 0; col < c.cols; ++col)
                        addparticle(static_cast<float>(c.bx + static_cast<double>(col) * c.gap),
                                    static_cast<float>(c.by + static_cast<double>(r) * c.gap));
                break;
            case op::pointer:
                in.px = c.px;
                in.py = c.py;
                break;
            case op::hold:
            case op::release:
                keystate(in, c.which) = c.what == op::hold ? 1 : 0;
                break;
            case op::hit:
                in.hit(c.which == key::space ? platform::key_space : platform::key_escape);
                break;
            case op::frames:
                for (std::int32_t f = 0; f < c.n; ++f) {
                    // A false return leaves the whole script: that frame is not counted, the
                    // watcher is not told, and later dumps are not written.
                    if (!runframe(in, out, rng)) return;
                    ++status.framesdone;
                    if (watch) watch->frame(status);
                }
                break;
            case op::dump:
                if (watch) watch->beforedump();
                dump(dumpto, c.decimal);
                break;
        }
    }
}

}  // namespace fluid::replay

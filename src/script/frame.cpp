/*
 * Runs single frames of the simulation and carries out the script commands that act on it.
 * framestate decides how many frames work, and runframe receives that decision as a flag. Control,
 * obstacle and source commands are routed by their op, and an op that a function does not handle
 * changes nothing.
 */
#include "script/frame.h"

#include <algorithm>

#include "script/commands.h"
#include "sim/scene.h"

namespace fluid::script {

op framestate::toggle() {
    set(!paused_);
    // Read after the flip, so the result names the change just made.
    return paused_ ? op::pause : op::resume;
}

bool framestate::take() { return take(1) == 1; }

std::int64_t framestate::take(std::int64_t frames) {
    if (!paused_) return frames;
    // Paused with 3 steps asked for, a request for 10 frames returns 3 and leaves none.
    const std::int64_t working = std::min(steps_, frames);
    steps_ -= working;
    return working;
}

void apply(op control, framestate& state, world& w, random& rng) {
    switch (control) {
        case op::pause: state.pause(); break;
        case op::resume: state.resume(); break;
        case op::step: state.step(); break;
        case op::restart: restart(w, rng); break;
        default: break;
    }
}

obstaclestatus applyobstacle(const command& c, world& w) {
    obstacleset& set = w.obstacles;
    switch (c.what) {
        case op::wall: return set.addwall(c.x, c.y, c.x1, c.y1, c.size);
        case op::disc: return set.adddisc(c.x, c.y, c.size);
        case op::erase: set.erase(c.x, c.y); break;
        case op::clear: set.clear(); break;
        default: break;
    }
    return obstaclestatus::ok;
}

void applyemitter(const command& c, world& w) {
    switch (c.what) {
        case op::emit: w.emitters.add(c.x, c.y, c.x1, c.y1, c.n); break;
        case op::stopemit: w.emitters.stop(c.x, c.y); break;
        case op::clearemitters: w.emitters.clear(); break;
        default: break;
    }
}

bool runframe(bool works, world& w, stepcontext& ctx, input& in, console& out, random& rng,
              phasewatch* watch) {
    // Tested before the pause, so Escape also ends a paused run.
    if (in.keyhit(key_escape) != 0) return false;
    if (!works) return true;
    // The pouring is timed as a phase of its own: the panel shows it beside
    // the step's.
    if (watch != nullptr) watch->begin(phase::pour);
    // New particles are added before the step, so they take part in it.
    if (in.keydown(key_a) != 0) pour(w, in, rng);
    if (!w.emitters.empty()) emit(w);
    step(w, ctx, in, out, watch);
    return true;
}

}  // namespace fluid::script

// One frame of the fluid, as the window, the page, the player and the soak
// checker run it: pause, step and restart first, then the Escape query, then
// pouring while A is held, the sources' particles
// and the step. Drawing is the caller's.
#pragma once

#include <cstdint>

#include "sim/console.h"
#include "sim/context.h"
#include "sim/input.h"
#include "sim/random.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid::script {

enum class op;  // commands.h

// Whether the frames work (pour and step) or stand paused, and the steps
// asked for while paused, which work one frame each. The window's P and N,
// the panels' buttons, a script's `pause`, `resume` and `step` and the
// script checks all keep their count here.
class framestate {
public:
    framestate() = default;
    explicit framestate(bool paused) : paused_(paused) {}

    bool paused() const { return paused_; }
    // Steps asked for and not yet run.
    std::int64_t stepsasked() const { return steps_; }

    // Steps asked for before a pause or a resume are dropped with it: a step
    // belongs to the pause it was asked in.
    void pause() { set(true); }
    void resume() { set(false); }
    // P: the one of the two that changes something; returns pause or resume.
    op toggle();
    // A running frame steps anyway: a step asked for then is nothing.
    void step() {
        if (paused_) ++steps_;
    }

    // Whether the next frame works; a paused one that does uses up a step.
    bool take();
    // How many of the next `frames` frames work, used up as by take.
    std::int64_t take(std::int64_t frames);

private:
    void set(bool paused) {
        paused_ = paused;
        steps_ = 0;
    }

    bool paused_ = false;
    std::int64_t steps_ = 0;
};

// Carries out `control` (pause, resume, step or restart) on `state` and,
// for a restart, on `w`, which starts again from `rng` afresh.
void apply(op control, framestate& state, world& w, random& rng);

struct command;
// A wall, disc, erase or clear line carried out on `w`'s obstacles; what
// the set said of the shape (ok for an erase or a clear).
obstaclestatus applyobstacle(const command& c, world& w);
// An emit, stop emit or clear emitters line carried out on `w`'s sources
// (the reader has checked an emit line on a set of its own).
void applyemitter(const command& c, world& w);

// One frame's work on `w`, carried out as `ctx` says: the Escape query,
// then, when the frame `works`, pouring while A is held, the sources'
// particles (sim/emitters.h) and the step, its
// phases told to `watch`. Returns false, having done nothing else, when
// Escape was hit.
bool runframe(bool works, world& w, stepcontext& ctx, input& in, console& out,
              random& rng, phasewatch* watch = nullptr);

}  // namespace fluid::script

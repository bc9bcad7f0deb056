// What the panel adds to the window's frame loop (fluid2d --panel): its keys
// and buttons before each frame's work (pause, step, restart, and the close
// button), the phases timed, and the panel drawn over the fluid. Without it
// the loop is the plain one, where Escape alone ends the program.
#pragma once

#include <memory>

#include "platform/window.h"
#include "render/views.h"
#include "script/recorder.h"
#include "sim/console.h"
#include "sim/input.h"
#include "sim/random.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid::app {

class panelmode {
public:
    virtual ~panelmode() = default;

    // Whether the window's close button asks the program to end.
    virtual bool closing() const = 0;

    // Before the frame's work: the panel's keys and buttons carried out (and
    // written to `recording` when given). Returns whether the frame works
    // (pours and steps) or, paused, only asks for Escape.
    virtual bool controls(world& w, random& rng, script::recordinput* recording) = 0;

    // The input the fluid reads: the window's, with presses that began over
    // the panel taken out.
    virtual input& fluidinput() = 0;
    // The console the frames' reports go to: the program's, with the
    // panel's copy of the last report.
    virtual fluid::console& console() = 0;
    // Told of every frame's phases, to time them.
    virtual phasewatch* phases() = 0;

    // The fluid drawn, the panel over it (its figures of `w` stepped in
    // `ctx`), the frame presented.
    virtual void show(const world& w, const stepcontext& ctx) = 0;

    // A frame of a script played in the window, before show: the script has
    // the controls (`paused` as it has it), and the panel's keys and buttons
    // pressed meanwhile are dropped. At the hand-over to the user the
    // script's pause stays, for the panel's keys to end.
    // The script's view (`shown`) is the panel's, and stays at the hand-over.
    virtual void played(bool paused, view shown) = 0;
    virtual void handover(bool paused, view shown) = 0;
};

// The panel in `win`, reports going on to `out`; `threads`: the threads that
// step the fluid, as shown; `start`: the view at the start; `scene`: the
// scene the window starts on (script/scenes.h's order), -1 for the start's.
std::unique_ptr<panelmode> openpanel(platform::window& win, console& out, int threads, view start, int scene = -1);

}  // namespace fluid::app

// The frame loop in its three forms: the user's session, the same recorded,
// and a script played before the user takes over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/panelmode.h"
#include "platform/clock.h"
#include "platform/recordfile.h"
#include "platform/window.h"
#include "script/commandlist.h"
#include "render/draw.h"
#include "script/reader.h"
#include "script/recorder.h"
#include "script/scriptedinput.h"
#include "sim/console.h"
#include "sim/random.h"
#include "sim/world.h"

namespace fluid::app {

// The user's session, a frame at a time: run by the program's own loop
// (livesession below) or by a browser, which calls once per displayed frame.
class session {
public:
    // From the start scene; every frame's input is written to `recording`
    // when there is one, named `recordpath` in messages. With `panel`, its
    // controls and its picture too (it outlives the session).
    // `start`: the view at the start, recorded when it is not the squares
    // (the panel's own when there is one). `scene`: the box starts with
    // those lines, carried out and recorded, instead of the start scene.
    session(platform::window& win, console& out, random& rng, platform::recordfile* recording,
            std::string recordpath, panelmode* panel = nullptr, view start = view::squares,
            const std::vector<script::command>* scene = nullptr);
    // The user's session going on from a script played to its end (the
    // page's link): the fluid `played` as the script left it, `rng` the
    // generator after its draws. The kept session (and the recording, when
    // there is one) begins with the script's `text`, standing for `frames`
    // frames, and records on from the script's input `held`.
    struct playedscript {
        world fluid;
        const std::string& text;
        std::int64_t frames;
        const script::scriptedinput& held;
        bool paused;  // the script's pause at its end
        view shown;   // and its view
    };
    session(platform::window& win, console& out, random& rng, platform::recordfile* recording,
            std::string recordpath, panelmode* panel, playedscript from);
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // One frame: the step with the window's input, then the picture, shown
    // at the frame's slot. False, with nothing drawn, when the frame saw
    // Escape, or the panel's close button was pressed: the session is over.
    bool frame();

    // Writes what the recording has gathered to its file now. False when
    // the recording has failed (the message is out already), or there is
    // none.
    bool saverecording();

    // The script the window keeps of the session, file or none: from the
    // last restart or change of scene on, beginning with the lines that
    // make the box as it stood then, so that fluid2d-replay or --play of it
    // gives what the window has given since, to the bit.
    std::string sessiontext() const;

    // After the last frame: the recording completed. Returns the exit
    // status.
    int finish();

    world& fluid() { return w_; }
    stepcontext& steps() { return ctx_; }

private:
    // Says, once each and when it happens, that the reports or the
    // recording could not be written.
    void notefailures();

    platform::window& win_;
    console& out_;
    random& rng_;
    platform::recordfile* recording_;
    std::string recordpath_;
    panelmode* panel_;
    viewframe frame_;
    world w_;
    stepcontext ctx_;
    platform::systemclock clock_;
    std::optional<script::recordinput> recorded_;
    bool said_ = false;        // the recording's failure has been reported
    bool saidoutput_ = false;  // and standard output's
};

// From the start scene until Escape (or the panel's close button), the
// fluid stepped on the threads of `pool`; every frame's input written to
// `recording` when there is one. Returns the exit status.
// With `scene`, its commands (setupscene) instead of the start scene.
int livesession(platform::window& win, console& out, random& rng, platform::recordfile* recording,
                const std::string& recordpath, parallelfor& pool, panelmode* panel, view start,
                const std::vector<script::command>* scene = nullptr);

// The script's frames at the window's pace, then the user's, on the threads
// of `pool`. Returns the exit status.
int playsession(platform::window& win, console& out, const script::commandlist& script,
                const std::string& scriptpath, bool readback, parallelfor& pool, panelmode* panel, view start);

}  // namespace fluid::app

#include "app/session.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "app/options.h"
#include "platform/console.h"
#include "render/draw.h"
#include "render/picture.h"
#include "script/frame.h"
#include "script/player.h"
#include "script/scenes.h"
#include "sim/scene.h"
#include "sim/step.h"

namespace fluid::app {

namespace {

// The window's own pixels of the view, read back from its back buffer.
bool windowpicture(const world& w, view v, const std::string& path, std::string& why) {
    picture pic;
    viewframe frame;
    frame.shown = v;
    frame.read(w, pic);
    return writepng(pic, path, why);
}

// Reports that standard output could not be written go on standard error
// once, when it happens; the fluid goes on (the window is what the user is
// looking at) and the program ends with exitfile.
void noteoutputfailure(const console& out, bool& said) {
    if (said || out.failure() == 0) return;
    std::fprintf(stderr, "fluid2d: cannot write standard output: %s\n", std::strerror(out.failure()));
    said = true;
}

// One frame's controls and work on `w`: false when the frame saw Escape.
bool work(world& w, stepcontext& ctx, input& in, console& out, random& rng,
          panelmode* panel, script::recordinput* recorded) {
    if (panel == nullptr) return script::runframe(true, w, ctx, in, out, rng);
    const bool works = panel->controls(w, rng, recorded);
    return script::runframe(works, w, ctx, in, panel->console(), rng, panel->phases());
}

void show(const world& w, const stepcontext& ctx, platform::window& win, panelmode* panel, viewframe& frame) {
    if (panel)
        panel->show(w, ctx);
    else
        frame.present(w, win);
}

}  // namespace

session::session(platform::window& win, console& out, random& rng, platform::recordfile* recording,
                 std::string recordpath, panelmode* panel, view start, const std::vector<script::command>* scene)
    : win_(win), out_(out), rng_(rng), recording_(recording), recordpath_(std::move(recordpath)), panel_(panel) {
    frame_.shown = start;
    if (scene == nullptr) startscene(w_, rng_);
    else script::carryout(*scene, w_, rng_);
    // Recorded whether or not there is a file: the window keeps the script
    // of what it has run (sessiontext).
    input& from = panel_ ? panel_->fluidinput() : win_.events();
    if (scene == nullptr)
        recorded_.emplace(from, clock_, recording_);
    else
        recorded_.emplace(from, clock_, recording_, *scene);
    if (start != view::squares) recorded_->showview(start);
    if (recording_) recording_->flush();  // its first lines, the window's start, on disk at once
}

session::session(platform::window& win, console& out, random& rng, platform::recordfile* recording,
                 std::string recordpath, panelmode* panel, playedscript from)
    : win_(win), out_(out), rng_(rng), recording_(recording), recordpath_(std::move(recordpath)), panel_(panel),
      w_(std::move(from.fluid)) {
    frame_.shown = from.shown;
    recorded_.emplace(panel_ ? panel_->fluidinput() : win_.events(), clock_, recording_, from.text, from.frames,
                      from.held, from.paused, from.shown);
    if (recording_) recording_->flush();
}

void session::notefailures() {
    noteoutputfailure(out_, saidoutput_);
    if (recording_ == nullptr || said_ || recording_->failure.empty()) return;
    // What the file holds replays: the failed write was cut back to the last
    // whole line.
    const long long held = recording_->heldframes;
    const std::string holds = held == 0   ? "it holds none of its frames"
                              : held == 1 ? "it holds its first frame"
                                          : "it holds its first " + std::to_string(held) + " frames";
    std::fprintf(stderr, "fluid2d: cannot write the recording %s: %s (%s; the session goes on unrecorded)\n",
                 recordpath_.c_str(), recording_->failure.c_str(), holds.c_str());
    said_ = true;
}

bool session::frame() {
    if (panel_ && panel_->closing()) return false;
    script::recordinput* recorded = &*recorded_;
    const bool more = work(w_, ctx_, *recorded, out_, rng_, panel_, recorded);
    recorded->endframe();
    notefailures();
    if (!more) return false;
    show(w_, ctx_, win_, panel_, frame_);
    return true;
}

std::string session::sessiontext() const { return recorded_->kept(); }

bool session::saverecording() {
    if (recording_ == nullptr) return false;
    recorded_->finish();
    notefailures();
    return !said_;
}

int session::finish() {
    recorded_->finish();
    notefailures();
    return said_ || saidoutput_ ? exitfile : exitok;
}

int livesession(platform::window& win, console& out, random& rng, platform::recordfile* recording,
                const std::string& recordpath, parallelfor& pool, panelmode* panel, view start,
                const std::vector<script::command>* scene) {
    session s(win, out, rng, recording, recordpath, panel, start, scene);
    s.steps().pool = &pool;
    while (s.frame()) {
    }
    return s.finish();
}

int playsession(platform::window& win, console& out, const script::commandlist& script,
                const std::string& scriptpath, bool readback, parallelfor& pool, panelmode* panel, view start) {
    world w;
    // The view the program started with until the script names one.
    viewframe frame;
    frame.shown = start;
    stepcontext ctx;
    ctx.pool = &pool;
    script::player play(w, ctx, script, stdout, panel ? panel->console() : out);
    if (panel) play.phases = panel->phases();
    if (readback) play.takepicture = windowpicture;
    input& user = win.events();
    try {
        for (bool playing = true; playing;) {
            // The user's own Escape ends a play as well, and the panel's
            // close button.
            if (user.keyhit(key_escape) != 0 || (panel && panel->closing())) return exitok;
            switch (play.next()) {
                case script::player::result::frame:
                    if (play.shown() != view::squares || frame.shown != start) frame.shown = play.shown();
                    if (panel) panel->played(play.paused(), frame.shown);
                    show(w, ctx, win, panel, frame);
                    break;
                case script::player::result::escaped:
                    return exitok;
                case script::player::result::failed:
                    platform::flushstdout();
                    std::fprintf(stderr, "fluid2d: %s: line %d: %s\n", scriptpath.c_str(), play.status.line,
                                 play.status.failure.c_str());
                    return exitfile;
                case script::player::result::ended:
                    playing = false;
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        platform::flushstdout();
        std::fprintf(stderr, "fluid2d: %s: line %d: out of memory\n", scriptpath.c_str(), play.status.line);
        return exitoutofmemory;
    }
    // The space bar pressed while the script ran was not the user's report.
    user.keyhit(key_space);
    bool said = false;
    input& in = panel ? panel->fluidinput() : user;
    if (panel) panel->handover(play.paused(), frame.shown);
    while (!(panel && panel->closing()) && work(w, ctx, in, out, play.generator(), panel, nullptr)) {
        noteoutputfailure(out, said);
        show(w, ctx, win, panel, frame);
    }
    noteoutputfailure(out, said);
    return said ? exitfile : exitok;
}

}  // namespace fluid::app

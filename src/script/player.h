// Runs a checked replay script on the simulation, headless or in the window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "script/commands.h"
#include "script/frame.h"
#include "script/scriptedinput.h"
#include "sim/console.h"
#include "sim/random.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid::script {

// Where a run has got to.
struct runstatus {
    int line = 0;                 // script line of the command being run
    std::int64_t framesdone = 0;  // frames stepped so far
    std::int64_t particles = 0;   // live particles after the last frame
    std::string failure;          // why a picture or the output could not be written
};

// Follows a run as it goes, e.g. to show its progress.
class watcher {
public:
    virtual ~watcher() = default;
    // After every frame.
    virtual void frame(const runstatus& status) = 0;
    // Before the run writes a dump.
    virtual void beforedump() = 0;
};

// Plays a script one frame at a time on a world, from the empty scene: the
// window runs a frame, draws it and comes back for the next; the headless
// runner loops.
class player {
public:
    // Plays on `w`, a world as made (no particles), stepped as `ctx` says.
    // Dumps go to `dumpto`, the report to `out`; where the run has got to
    // goes to `track` when given.
    player(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out,
           watcher* watch = nullptr, runstatus* track = nullptr);
    player(const player&) = delete;
    player& operator=(const player&) = delete;

    enum class result {
        frame,    // one frame has run
        escaped,  // a frame saw Escape: the run is over
        ended,    // the script has no more frames
        failed,   // a picture or the output could not be written; status says why
    };
    // Carries out the commands up to and including the next frame.
    result next();

private:
    runstatus own_;

public:
    // Kept up to date throughout, so that whoever catches an exception from
    // the run knows the line that raised it.
    runstatus& status;

    // Makes the picture of `w` at `path`; the default draws the frame in
    // memory. Returns false and says why in `why` when it cannot.
    using picturefn = bool (*)(const world& w, const std::string& path, std::string& why);
    picturefn takepicture = nullptr;

    // The generator after the script's draws: the window goes on with it
    // when the user takes over.
    random& generator() { return rng_; }

    // Whether the script has the frames paused (`pause`, until `resume`).
    bool paused() const { return frame_.paused(); }

    // Told of the phases of every frame's work when set: the window's panel
    // times them, the soak checker checks the state between them.
    phasewatch* phases = nullptr;

private:
    bool obstacles(const command& c);
    bool picture(const command& c);
    bool written(int error);

    world& world_;
    stepcontext& context_;
    const std::vector<command>& script_;
    std::FILE* dumpto_;
    console& out_;
    watcher* watch_;
    scriptedinput in_;
    random rng_;
    std::size_t at_ = 0;           // the next command
    std::int32_t framesleft_ = 0;  // of the `frames` command under way
    framestate frame_;
};

// Runs `script` on `w`, a world as made (no particles), stepped as `ctx`
// says; dumps go to `dumpto`, the report to `out`. Returns when the script ends or a frame
// sees Escape: true, or false when a picture, a dump or a report could not
// be written (`status` says where and why).
bool run(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out,
         runstatus& status, watcher* watch = nullptr);
bool run(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out);
// The same on a world and a context of its own (one thread).
bool run(const std::vector<command>& script, std::FILE* dumpto, console& out);

// The frames the script steps when it runs to its end or to the frame that
// sees Escape.
std::int64_t framesof(const std::vector<command>& script);

// One line per live particle of `w`, as the `dump` command writes it: floats
// in exact hex, or with `decimal` in nine significant digits, enough to give
// back the same float. Returns 0, or the errno value of a write that failed.
int dump(const world& w, std::FILE* to, bool decimal = false);

}  // namespace fluid::script

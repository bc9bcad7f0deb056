// Runs a checked replay script on the simulation, headless or in the window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/commandlist.h"
#include "script/commands.h"
#include "script/export.h"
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
    player(world& w, stepcontext& ctx, const commandlist& script, std::FILE* dumpto, console& out,
           watcher* watch = nullptr, runstatus* track = nullptr);
    // The same on commands in full (tests), held as a list of its own.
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
    std::unique_ptr<commandlist> ownscript_;  // the commands given in full, as a list

public:
    // Kept up to date throughout, so that whoever catches an exception from
    // the run knows the line that raised it.
    runstatus& status;

    // Makes the picture of `w` in view `v` at `path`; the default draws the
    // frame in memory. Returns false and says why in `why` when it cannot.
    using picturefn = bool (*)(const world& w, view v, const std::string& path, std::string& why);
    picturefn takepicture = nullptr;

    // The generator after the script's draws: the window goes on with it
    // when the user takes over.
    random& generator() { return rng_; }

    // The input the script's frames read: the library's calls set it
    // directly.
    scriptedinput& input() { return in_; }

    // Every command given has been carried out (next() returned ended) and
    // the script emptied: the next command is its first again. The library
    // hands the player its commands one at a time this way.
    void rewound() {
        at_ = script_.begin();
        over_ = false;
    }

    // Ends the exports under way (the CSV tables go to their places), as
    // `export off` does; false, with status.failure saying why, when a file
    // cannot be written. The runner calls it at the end of the run.
    bool finishexports();

    // Whether the script has the frames paused (`pause`, until `resume`).
    bool paused() const { return frame_.paused(); }

    // The view the script has chosen (`view`), squares until it does.
    view shown() const { return view_; }

    // Told of the phases of every frame's work when set: the window's panel
    // times them, the soak checker checks the state between them.
    phasewatch* phases = nullptr;

private:
    bool obstacles(const command& c);
    bool picture(const command& c);
    bool written(int error);

    world& world_;
    stepcontext& context_;
    const commandlist& script_;
    commandlist::cursor at_;       // the next command
    command current_;              // the command under way
    bool over_ = false;            // the script has ended or seen Escape
    std::FILE* dumpto_;
    console& out_;
    watcher* watch_;
    scriptedinput in_;
    random rng_;
    std::int32_t framesleft_ = 0;  // of the `frames` command under way
    framestate frame_;
    view view_ = view::squares;
    std::vector<exporter> exports_;
};

// Runs `script` on `w`, a world as made (no particles), stepped as `ctx`
// says; dumps go to `dumpto`, the report to `out`. Returns when the script ends or a frame
// sees Escape: true, or false when a picture, a dump or a report could not
// be written (`status` says where and why).
bool run(world& w, stepcontext& ctx, const commandlist& script, std::FILE* dumpto, console& out,
         runstatus& status, watcher* watch = nullptr);
bool run(world& w, stepcontext& ctx, const std::vector<command>& script, std::FILE* dumpto, console& out);
// The same on a world and a context of its own (one thread).
bool run(const std::vector<command>& script, std::FILE* dumpto, console& out);

// The frames the script steps when it runs to its end or to the frame that
// sees Escape (and on a commandlist: commandlist.h).
std::int64_t framesof(const std::vector<command>& script);

// One line per live particle of `w`, as the `dump` command writes it: floats
// in exact hex, or with `decimal` in nine significant digits, enough to give
// back the same float. Returns 0, or the errno value of a write that failed.
int dump(const world& w, std::FILE* to, bool decimal = false);
// The same line for one particle, in `line`, which holds `dumplinesize`
// bytes; returns its length, its line end included.
inline constexpr std::size_t dumplinesize = 512;
std::size_t dumpline(const point& p, bool decimal, char* line);

}  // namespace fluid::script

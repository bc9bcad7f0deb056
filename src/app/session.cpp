#include "app/session.h"

#include <cstdio>
#include <utility>

#include "render/draw.h"
#include "render/picture.h"
#include "script/player.h"
#include "sim/scene.h"
#include "sim/step.h"

namespace fluid::app {

namespace {

constexpr int exitok = 0;
constexpr int exitfile = 2;

bool windowpicture(const world& w, const std::string& path, std::string& why) {
    picture pic;
    readframe(w, pic);
    return writepng(pic, path, why);
}

}  // namespace

session::session(platform::window& win, platform::console& out, platform::random& rng, platform::recordfile* recording,
                 std::string recordpath)
    : win_(win), out_(out), rng_(rng), recording_(recording), recordpath_(std::move(recordpath)) {
    startscene(w_, rng_);
    if (recording_ == nullptr) return;
    recorded_.emplace(win_.events(), clock_, *recording_);
    recording_->flush();  // its first lines, the window's start, on disk at once
}

void session::noterecordingfailure() {
    if (said_ || recording_->failure.empty()) return;
    std::fprintf(stderr, "fluid2d: the recording %s stopped: %s\n", recordpath_.c_str(), recording_->failure.c_str());
    said_ = true;
}

bool session::frame() {
    if (!recorded_) {
        if (!runframe(w_, win_.events(), out_, rng_)) return false;
        drawpoints(w_, win_);
        return true;
    }
    const bool more = runframe(w_, *recorded_, out_, rng_);
    recorded_->endframe();
    noterecordingfailure();
    if (!more) return false;
    drawpoints(w_, win_);
    return true;
}

bool session::saverecording() {
    if (!recorded_) return false;
    recorded_->finish();
    noterecordingfailure();
    return !said_;
}

int session::finish() {
    if (!recorded_) return exitok;
    if (!recorded_->finish() && !said_) {
        std::fprintf(stderr, "fluid2d: the recording %s stopped: %s\n", recordpath_.c_str(), recording_->failure.c_str());
        return exitfile;
    }
    return said_ ? exitfile : exitok;
}

int livesession(platform::window& win, platform::console& out, platform::random& rng, platform::recordfile* recording,
                const std::string& recordpath) {
    session s(win, out, rng, recording, recordpath);
    while (s.frame()) {
    }
    return s.finish();
}

int playsession(platform::window& win, platform::console& out, const std::vector<script::command>& script,
                const std::string& scriptpath, bool readback) {
    world w;
    script::player play(w, script, stdout, out);
    if (readback) play.takepicture = windowpicture;
    platform::input& user = win.events();
    for (bool playing = true; playing;) {
        // The user's own Escape ends a play as well.
        if (user.keyhit(platform::key_escape) != 0) return exitok;
        switch (play.next()) {
            case script::player::result::frame:
                drawpoints(w, win);
                break;
            case script::player::result::escaped:
                return exitok;
            case script::player::result::failed:
                std::fflush(stdout);
                std::fprintf(stderr, "fluid2d: %s: line %d: %s\n", scriptpath.c_str(), play.status.line,
                             play.status.failure.c_str());
                return exitfile;
            case script::player::result::ended:
                playing = false;
                break;
        }
    }
    // The space bar pressed while the script ran was not the user's report.
    user.keyhit(platform::key_space);
    while (runframe(w, user, out, play.generator())) drawpoints(w, win);
    return exitok;
}

}  // namespace fluid::app

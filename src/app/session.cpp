#include "app/session.h"

#include <cstdio>

#include "platform/clock.h"
#include "render/draw.h"
#include "render/picture.h"
#include "script/player.h"
#include "script/recorder.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"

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

int livesession(platform::window& win, platform::console& out, platform::random& rng, platform::recordfile* recording,
                const std::string& recordpath) {
    world w;
    startscene(w, rng);
    if (recording == nullptr) {
        while (runframe(w, win.events(), out, rng)) drawpoints(w, win);
        return exitok;
    }

    platform::systemclock clock;
    script::recordinput in(win.events(), clock, *recording);
    recording->flush();  // its first lines, the window's start, on disk at once
    bool said = false;
    for (;;) {
        const bool more = runframe(w, in, out, rng);
        in.endframe();
        if (!recording->failure.empty() && !said) {
            std::fprintf(stderr, "fluid2d: the recording %s stopped: %s\n", recordpath.c_str(),
                         recording->failure.c_str());
            said = true;
        }
        if (!more) break;
        drawpoints(w, win);
    }
    if (!in.finish() && !said) {
        std::fprintf(stderr, "fluid2d: the recording %s stopped: %s\n", recordpath.c_str(), recording->failure.c_str());
        return exitfile;
    }
    return said ? exitfile : exitok;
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

// fluid2d: the window program. Without options, the fluid from its start scene
// until Escape; see options.cpp for the rest.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/options.h"
#include "app/panelmode.h"
#include "app/session.h"
#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/console.h"
#include "platform/recordfile.h"
#include "platform/system.h"
#include "platform/window.h"
#include "script/loader.h"
#include "script/scenes.h"
#include "sim/random.h"

namespace {

// Ends the program with `status` once standard output has been delivered.
int ended(int status) { return fluid::platform::endoutput("fluid2d", status, fluid::app::exitfile); }

}  // namespace

int main(int argc, char** argv) {
    fluid::platform::setupfloatingpoint();
    fluid::workers::setthreadstart({&fluid::platform::savefloatingpoint, &fluid::platform::loadfloatingpoint});
    fluid::platform::setupstdio();
    fluid::platform::setupheap();

    // The command line, then the files it names, all before a window opens.
    fluid::app::options opt;
    std::string why;
    if (!fluid::app::parseoptions(argc, argv, opt, why)) {
        std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
        return fluid::app::exitusage;
    }
    if (opt.help) {
        std::fputs(fluid::app::usage, stdout);
        return ended(fluid::app::exitok);
    }
    if (opt.version) {
        std::printf("fluid2d %s\n", FLUID_VERSION);
        return ended(fluid::app::exitok);
    }
    if (opt.scenes) {
        std::fputs(fluid::script::scenelist().c_str(), stdout);
        return ended(fluid::app::exitok);
    }
    const fluid::script::scenedef* scene = nullptr;
    std::vector<fluid::script::command> scenelines;
    if (!opt.scene.empty()) {
        scene = fluid::script::findscene(opt.scene);
        if (scene == nullptr || !fluid::script::scenecommands(*scene, scenelines, why)) {
            std::fprintf(stderr, "fluid2d: %s\n",
                         scene == nullptr ? fluid::script::unknownscene(opt.scene).c_str() : why.c_str());
            return fluid::app::exitusage;
        }
    }
    std::unique_ptr<fluid::platform::recordfile> recording;
    // Whether the recording is a file this run makes: only such a file is
    // taken away again (never a device, nor a file that was there before).
    bool recordmade = false;
    if (!opt.record.empty()) {
        int error = 0;
        recordmade = fluid::platform::kindof(opt.record, error) == fluid::platform::pathkind::missing;
        recording = fluid::platform::recordfile::create(opt.record, why);
        if (!recording) {
            std::fprintf(stderr, "fluid2d: cannot create the recording %s: %s\n", opt.record.c_str(), why.c_str());
            return fluid::app::exitusage;
        }
    }
    fluid::script::commandlist script;
    if (opt.play == "-" && fluid::platform::isterminal(stdin) && fluid::platform::isterminal(stderr))
        std::fprintf(stderr, "fluid2d: reading a script from standard input: type its lines, then %s\n",
                     fluid::platform::endofinput);
    if (!opt.play.empty()) {
        // Read under the memory cap, which goes once the script is in: the
        // window's drivers reserve address space of their own.
        const fluid::platform::memorycap cap;
        switch (fluid::script::loadscript(opt.play, script, why, scene)) {
            case fluid::script::loadresult::ok:
                break;
            case fluid::script::loadresult::bad:
                std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
                return fluid::app::exitusage;
            case fluid::script::loadresult::outofmemory:
                std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
                return fluid::app::exitoutofmemory;
        }
    }

    // The step's threads, started once for the whole run.
    std::unique_ptr<fluid::workers> pool;
    try {
        pool = std::make_unique<fluid::workers>(opt.threads > 0 ? opt.threads : fluid::defaultthreadcount());
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "fluid2d: cannot start the step's threads: %s\n", e.what());
        return fluid::app::exitoutofmemory;
    }

    // Frames are paced by sleeping; sleeps must be as fine as a millisecond.
    const fluid::platform::timerresolution finetimer;
    // The title is the program's own name, what a desktop shows for a window
    // whose program gave it none.
    auto win = fluid::platform::window::open(fluid::platform::programname(argv[0], "fluid2d"), why);
    if (!win) {
        std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
        // No session, so no recording of one: the empty file goes again.
        if (recording) {
            recording.reset();
            if (recordmade) std::remove(opt.record.c_str());
        }
        return fluid::app::exitnodisplay;
    }

    // The session, until Escape. Running out of memory ends it with a
    // message, and the window closes as at Escape.
    fluid::platform::stdout_console out;
    std::unique_ptr<fluid::app::panelmode> panel;
    if (opt.panel)
        panel = fluid::app::openpanel(*win, out, pool->count(), opt.shown,
                                      scene != nullptr ? static_cast<int>(scene - fluid::script::builtinscenes) : -1);
    int status = fluid::app::exitok;
    try {
        if (!opt.play.empty()) {
            status = fluid::app::playsession(*win, out, script, opt.play, opt.readback, *pool, panel.get(),
                                             opt.shown);
        } else {
            fluid::random rng;
            status = fluid::app::livesession(*win, out, rng, recording.get(), opt.record, *pool, panel.get(),
                                             opt.shown, scene != nullptr ? &scenelines : nullptr);
        }
    } catch (const std::bad_alloc&) {
        fluid::platform::flushstdout();
        std::fprintf(stderr, "fluid2d: out of memory\n");
        status = fluid::app::exitoutofmemory;
    }
    return ended(status);
}

// fluid2d-replay [--scene NAME] [SCRIPT | - | --link URL | --link-file FILE]: runs a script on the
// simulation without a window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/console.h"
#include "platform/system.h"
#include "script/commands.h"
#include "script/link.h"
#include "script/loader.h"
#include "script/player.h"
#include "script/scenes.h"
#include "tools/replay/progress.h"

namespace {

constexpr int exitbadscript = 2;
// Also the status when the pool's threads cannot be started.
constexpr int exitoutofmemory = 3;

// The report's lines erase the progress line first, in case both go to the
// same terminal.
class besideprogress final : public fluid::console {
public:
    besideprogress(fluid::console& to, fluid::replay::progress& shown) : to_(to), shown_(shown) {}
    void printline(const std::string& text) override {
        shown_.erase();
        to_.printline(text);
    }
    int failure() const override { return to_.failure(); }

private:
    fluid::console& to_;
    fluid::replay::progress& shown_;
};

// The command line's usage, with the script's commands from their table.
std::string usage() {
    return "usage: fluid2d-replay [--threads N] [--scene NAME] [--] [SCRIPT | -]\n"
           "       fluid2d-replay [--threads N] [--scene NAME] (--link URL|--link-file FILE)\n"
           "       fluid2d-replay --scenes\n"
           "Runs a replay script (SCRIPT, or standard input) on the simulation without a\n"
           "window and writes its reports and dumps to standard output.\n"
           "\n"
           "  --threads N   step on N threads (1 to 64; default: half the processors,\n"
           "                1 to 8); the output is the same for every N\n"
           "  --scene NAME  the scene NAME's lines first, then the script's (its lines\n"
           "                counted as its own)\n"
           "  --scenes      list the scenes and what each shows, and exit\n"
           "  --link URL    run the script the page's link URL carries (the whole URL or\n"
           "                what follows its '#'); a cut or altered link is refused\n"
           "  --link-file FILE  the same for the link in FILE ('-': standard input)\n"
           "  --            ends the options: a SCRIPT may then begin with '-'\n"
           "  --help        show this and exit\n"
           "  --version     show the version and exit\n"
           "\n" +
           fluid::script::commandhelp() +
           "\n"
           "Exit status: 0 done; 2 bad script, link or command line, or a picture, an\n"
           "export or standard output that cannot be written; 3 out of memory.\n";
}

// Ends the program with `status` once standard output has been delivered.
int ended(int status) { return fluid::platform::endoutput("fluid2d-replay", status, exitbadscript); }

// The link held in the file at `path` (standard input for "-"): read up to
// a little past the longest link there is, so a file of any size costs no
// more than that and is refused as too long.
struct linkreader {
    std::string text;
    static bool take(const char* data, std::size_t size, void* self) {
        std::string& t = static_cast<linkreader*>(self)->text;
        const std::size_t room = fluid::script::linkfragmentcap + 64 - t.size();
        t.append(data, size < room ? size : room);
        return size < room;
    }
};

}  // namespace

int main(int argc, char** argv) {
    fluid::platform::setupfloatingpoint();
    fluid::workers::setthreadstart({&fluid::platform::savefloatingpoint, &fluid::platform::loadfloatingpoint});
    fluid::platform::setupstdio();
    // Standard output in pieces of 64 KiB, the usage too: longer than
    // stdio's own buffer, it would meet a full disk within fputs, whose
    // reason the flush at the end no longer has.
    static char outbuf[1 << 16];
    std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    int threads = fluid::defaultthreadcount();
    std::vector<const char*> paths;
    const fluid::script::scenedef* scene = nullptr;
    const char* link = nullptr;      // --link URL
    const char* linkfile = nullptr;  // --link-file FILE
    bool optionsend = false;  // after "--" every argument is a script, whatever it looks like
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsend) {
            paths.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            optionsend = true;
            continue;
        }
        if (arg == "--threads") {
            std::string why;
            if (!fluid::readthreadcount(i + 1 < argc ? argv[i + 1] : nullptr, threads, why)) {
                std::fprintf(stderr, "fluid2d-replay: %s (see fluid2d-replay --help)\n", why.c_str());
                return exitbadscript;
            }
            ++i;
            continue;
        }
        if (arg == "--scene") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "fluid2d-replay: --scene needs a NAME (see fluid2d-replay --scenes)\n");
                return exitbadscript;
            }
            scene = fluid::script::findscene(argv[i + 1]);
            if (scene == nullptr) {
                std::fprintf(stderr, "fluid2d-replay: %s\n", fluid::script::unknownscene(argv[i + 1]).c_str());
                return exitbadscript;
            }
            ++i;
            continue;
        }
        if (arg == "--link" || arg == "--link-file") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "fluid2d-replay: %s needs a%s (see fluid2d-replay --help)\n", argv[i],
                             arg == "--link" ? " URL" : " FILE");
                return exitbadscript;
            }
            (arg == "--link" ? link : linkfile) = argv[++i];
            continue;
        }
        if (arg == "--scenes") {
            std::fputs(fluid::script::scenelist().c_str(), stdout);
            return ended(0);
        }
        if (arg == "--help") {
            std::fputs(usage().c_str(), stdout);
            return ended(0);
        }
        if (arg == "--version") {
            std::printf("fluid2d-replay %s\n", FLUID_VERSION);
            return ended(0);
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "fluid2d-replay: unknown option '%s' (see fluid2d-replay --help)\n", argv[i]);
            return exitbadscript;
        }
        paths.push_back(argv[i]);
    }
    if (paths.size() > 1) {
        std::fprintf(stderr, "fluid2d-replay: takes one script, not %zu (see fluid2d-replay --help)\n", paths.size());
        return exitbadscript;
    }
    if ((link != nullptr) + (linkfile != nullptr) + !paths.empty() > 1) {
        std::fprintf(stderr, "fluid2d-replay: give one of a SCRIPT, --link and --link-file (see fluid2d-replay --help)\n");
        return exitbadscript;
    }
    const bool linked = link != nullptr || linkfile != nullptr;
    const std::string path = linkfile != nullptr ? linkfile : paths.empty() ? "-" : paths[0];
    const std::string name = linked ? "the link" : fluid::script::scriptname(path);

    // A script typed at the terminal: say so, or the runner seems to hang.
    if (path == "-" && link == nullptr && fluid::platform::isterminal(stdin) && fluid::platform::isterminal(stderr))
        std::fprintf(stderr, "fluid2d-replay: reading a %s from standard input: type %s, then %s\n",
                     linked ? "link" : "script", linked ? "it" : "its lines", fluid::platform::endofinput);

    // The script is read under the memory cap, so that one whose commands
    // take more than there is ends as any run out of memory does.
    fluid::platform::capmemory();
    fluid::script::commandlist script;
    std::string why;
    fluid::script::loadresult loaded = fluid::script::loadresult::ok;
    if (linked) {
        // The link is read whole and checked before a line of its script is.
        linkreader held;
        if (link != nullptr) {
            held.text = link;
        } else if (const int error = fluid::platform::readpieces(path == "-" ? nullptr : path.c_str(),
                                                                &linkreader::take, &held);
                   error != 0) {
            std::fprintf(stderr, "fluid2d-replay: cannot read the link %s: %s\n",
                         fluid::script::scriptname(path).c_str(), std::strerror(error));
            return exitbadscript;
        }
        std::string text;
        switch (fluid::script::readlink(held.text, text, why)) {
            case fluid::script::linkresult::ok:
                break;
            case fluid::script::linkresult::bad: {
                const std::string in = linkfile != nullptr ? " (in " + fluid::script::scriptname(path) + ")" : "";
                std::fprintf(stderr, "fluid2d-replay: %s%s\n", why.c_str(), in.c_str());
                return exitbadscript;
            }
            case fluid::script::linkresult::outofmemory:
                std::fprintf(stderr, "fluid2d-replay: the link: out of memory\n");
                return exitoutofmemory;
        }
        held.text.clear();
        held.text.shrink_to_fit();
        loaded = fluid::script::loadscripttext(text, name, script, why, scene);
    } else {
        loaded = fluid::script::loadscript(path, script, why, scene);
    }
    switch (loaded) {
        case fluid::script::loadresult::ok:
            break;
        case fluid::script::loadresult::bad:
            std::fprintf(stderr, "fluid2d-replay: %s\n", why.c_str());
            return exitbadscript;
        case fluid::script::loadresult::outofmemory:
            std::fprintf(stderr, "fluid2d-replay: %s\n", why.c_str());
            return exitoutofmemory;
    }
    fluid::script::runstatus status;
    // Progress only on a terminal: pipes and files get the same bytes
    // however long the run.
    const bool terminal = fluid::platform::isterminal(stderr);
    fluid::replay::progress shown(stderr, fluid::script::framesof(script));
    try {
        fluid::platform::stdout_console stdoutconsole;
        besideprogress out(stdoutconsole, shown);
        std::unique_ptr<fluid::workers> pool;
        try {
            pool = std::make_unique<fluid::workers>(threads);
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "fluid2d-replay: cannot start %d threads: %s\n", threads, e.what());
            return exitoutofmemory;
        }
        fluid::world w;
        fluid::stepcontext ctx;
        ctx.pool = pool.get();
        if (!fluid::readthreadsfrom(ctx.threadsfrom, why)) {
            std::fprintf(stderr, "fluid2d-replay: %s\n", why.c_str());
            return exitbadscript;
        }
        const bool done = terminal ? fluid::script::run(w, ctx, script, stdout, out, status, &shown)
                                   : fluid::script::run(w, ctx, script, stdout, stdoutconsole, status);
        if (!done) {
            fluid::platform::flushstdout();
            shown.erase();
            std::fprintf(stderr, "fluid2d-replay: %s: line %d: %s\n", name.c_str(), status.line, status.failure.c_str());
            return exitbadscript;
        }
    } catch (const std::bad_alloc&) {
        fluid::platform::flushstdout();
        shown.erase();
        std::fprintf(stderr, "fluid2d-replay: %s: line %d: out of memory\n", name.c_str(), status.line);
        return exitoutofmemory;
    }
    shown.erase();
    return ended(0);
}

/*
 * Turns the command line into an options record in one left-to-right pass, then checks the
 * combinations that no single argument can reveal. An option that takes a value consumes the next
 * argument too, so the loop's index moves past it. The first error stops the pass with a one-line
 * reason in `why`. Nothing is opened, printed or run here; the caller acts on the filled record.
 */
#include "app/options.h"

#include "exec/threadcount.h"

namespace fluid::app {

// The header's extern declaration gives this const pointer external linkage; without it, a const
// at namespace scope would be private to this source. The text is written by hand, so a change to
// the options parsed below has to be repeated here.
const char* const usage =
    "usage: fluid2d [--panel] [--view NAME] [--threads N] [--scene NAME]\n"
    "               [--record FILE | --play FILE [--readback]] [--]\n"
    "       fluid2d --scenes\n"
    "The fluid in a window. Hold A to pour, the left mouse button to pull, the\n"
    "right one to swirl; the space bar prints a report, Escape quits.\n"
    "\n"
    "  --panel        a panel over the fluid: particles, frames per second, the\n"
    "                 step's and its phases' times, the last report, the controls;\n"
    "                 P pauses and resumes, N steps once while paused, R restarts,\n"
    "                 F1 hides and shows the panel, V steps through the views,\n"
    "                 [ and ] change the scene, Ctrl+S saves the session since\n"
    "                 the last restart or scene as a script, and the close\n"
    "                 button quits\n"
    "  --view NAME    draw the fluid as squares (the default), liquid (a surface),\n"
    "                 or each particle coloured by its speed, density, pressure or\n"
    "                 neighbours, with a legend; every view but the squares shows\n"
    "                 the box's walls\n"
    "  --record FILE  write the session, as it runs, as a replay script that\n"
    "                 fluid2d-replay or --play reproduces exactly\n"
    "  --play FILE    run a replay script (- for standard input) in the window, at\n"
    "                 60 frames a second, then hand the fluid over to you (a 'hit\n"
    "                 escape' in it quits)\n"
    "  --readback     with --play: the script's pictures are the window's own\n"
    "                 pixels read back from OpenGL, not drawn by the program\n"
    "  --scene NAME   start on the scene NAME instead of the one particle (with\n"
    "                 --play: the scene, then the script); recorded as its lines\n"
    "  --scenes       list the scenes and what each shows, and exit\n"
    "  --threads N    step on N threads (1 to 64; default: half the processors,\n"
    "                 1 to 8); the fluid moves the same for every N\n"
    "  --             ends the options\n"
    "  --help         show this and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 after Escape, 1 without a usable display, 2 for a bad\n"
    "command line or script, or a file that cannot be written (standard output\n"
    "included), 3 out of memory.\n";

// Fields are set as their options are met, so after a false return `out` may be partly filled:
// `--panel --bogus` fails with `panel` already true. A repeated option keeps its last value.
bool parseoptions(int argc, char** argv, options& out, std::string& why) {
    bool optionsend = false;  // after "--" every argument is one, whatever it looks like
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsend) {
            why = "unexpected argument '" + arg + "' (see fluid2d --help)";
            return false;
        }
        // Takes the next argument whatever it looks like, so `--record --panel` names a file
        // `--panel` and turns no panel on. Advancing the captured `i` keeps the loop from reading
        // the value again as an option.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                why = arg + " needs a FILE";
                return false;
            }
            into = argv[++i];
            // An empty name must fail here, because the checks after the loop read an empty string
            // as "option not given".
            if (into.empty()) {
                why = arg + " needs a FILE, not an empty name";
                return false;
            }
            return true;
        };
        if (arg == "--") {
            optionsend = true;
        } else if (arg == "--help") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--record") {
            if (!value(out.record)) return false;
        } else if (arg == "--play") {
            if (!value(out.play)) return false;
        } else if (arg == "--threads") {
            // A null pointer stands for a missing value, leaving the reader to word that error in
            // `why`; the hint is then appended to it.
            if (!readthreadcount(i + 1 < argc ? argv[i + 1] : nullptr, out.threads, why)) {
                why += " (see fluid2d --help)";
                return false;
            }
            ++i;
        } else if (arg == "--scene") {
            if (i + 1 >= argc) {
                why = "--scene needs a NAME (see fluid2d --scenes)";
                return false;
            }
            // The name is stored unchecked, so an unknown scene still parses.
            out.scene = argv[++i];
        } else if (arg == "--scenes") {
            out.scenes = true;
        } else if (arg == "--readback") {
            out.readback = true;
        } else if (arg == "--panel") {
            out.panel = true;
        } else if (arg == "--view") {
            // The bounds test comes first so that no missing name is looked up; the message quotes
            // the rejected name only if there was one.
            if (i + 1 >= argc || !viewnamed(argv[i + 1], out.shown)) {
                why = std::string("--view needs one of ") + viewnames(", ") +
                      (i + 1 < argc ? std::string(", not '") + argv[i + 1] + "'" : std::string());
                return false;
            }
            // A lone `-` lands here too, though `--play -` works because `value` has already
            // consumed it.
            ++i;
        } else if (!arg.empty() && arg[0] == '-') {
            why = "unknown option '" + arg + "' (see fluid2d --help)";
            return false;
        } else {
            why = "unexpected argument '" + arg + "' (see fluid2d --help)";
            return false;
        }
    }
    // Help and version skip the combination checks, but not the errors in the loop: `--help
    // --bogus` still fails.
    if (out.help || out.version) return true;
    // Tested after the loop so that the order of the two options does not matter.
    if (!out.record.empty() && !out.play.empty()) {
        why = "--record and --play cannot be used together";
        return false;
    }
    if (out.readback && out.play.empty()) {
        why = "--readback goes with --play";
        return false;
    }
    return true;
}

}  // namespace fluid::app

// fluid2d in a browser: the window program's session on the page's canvas,
// driven by emscripten's main loop, which calls once per refresh of the
// display; the pacer decides which of those calls step the fluid. The page
// (web/index.html) holds the canvas, the panel's figures and buttons, the
// report and the status line, and saves the script the session keeps in
// memory (from the last restart or change of scene on).
//
// The step runs on the page's thread alone, or, in the build with threads
// (fluid2d-threads.js, which the page loads where it is cross-origin
// isolated), on a pool of web workers sharing the program's memory: the
// same bits on any count.
//
// Arguments (the page passes its query, ?particles=N and ?threads=N, as
// --particles N and --threads N):
//   --particles N  start with a block of about N particles (at most 50,000)
//                  besides the start scene's one, for measuring
//   --threads N    the step's threads (the build with threads only; not
//                  given: half the processors the browser reports, 1 to 8)
//   --view NAME    start in that view (?view=NAME)
//   --link LINK    play the script the link carries (the page's fragment,
//                  after its '#') at the display's pace, then hand the
//                  fluid to the user; a bad link is refused on the status
//                  line and nothing starts
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/pagepanel.h"
#include "app/panelmodel.h"
#include "app/session.h"
#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/page.h"
#include "platform/system.h"
#include "platform/window.h"
#include "script/commands.h"
#include "script/link.h"
#include "script/loader.h"
#include "script/player.h"
#include "sim/random.h"

namespace {

using namespace fluid;

// The kept session, written into the page's memory file system when the
// page saves it.
constexpr const char* recordpath = "/fluid2d.rp";

// The status line while the fluid runs and while it is paused.
constexpr const char* runningstatus =
    "Running: hold A to pour, the left button pulls, the right one swirls, space reports, Escape stops.";
constexpr const char* pausedstatus = "Paused: P or Resume goes on, N or Step takes one step, Escape stops.";

// A link's script played before the user takes over: the fluid it steps,
// the script's whole text for the kept session to begin with.
struct linkplay {
    std::string text;
    script::commandlist script;
    std::int64_t frames = 0;
    world w;
    stepcontext ctx;
    std::unique_ptr<script::player> play;
};

// Everything the page's frames share, made by main and kept for the page's
// life (the runtime outlives main).
struct page {
    std::unique_ptr<workers> pool;
    std::unique_ptr<platform::window> win;
    platform::pageconsole out;
    fluid::random rng;
    std::unique_ptr<app::pagepanel> panel;
    std::unique_ptr<app::session> session;  // from the start, or once a link's script has played
    std::unique_ptr<linkplay> playing;      // a link's script under way
    std::string link;                       // the last link made, for the page to read
    bool over = false;
    bool paused = false;  // as the status line says
    // What the page shows and the tests read (see publish).
    std::int64_t frames = 0, steps = 0;
    double firstframe = -1;  // ms since the page's start, at the first drawn frame
};

// The page's figures: display frames, steps (the frames the pacer gave a
// step, whether or not the fluid was paused), particles; `at` is the page's
// clock (performance.now()) when they were read.
EM_JS(void, publish, (double frames, double steps, int particles, double firstframe, int running, int paused), {
    const stats = {frames: frames, steps: steps, particles: particles, firstFrameMs: firstframe,
                   running: running !== 0, paused: paused !== 0, at: performance.now()};
    if (Module.onStats) Module.onStats(stats);
});

// The page learns where the session lives, for its Save button.
EM_JS(void, pageready, (void* state), {
    if (Module.onReady) Module.onReady(state);
});

// Where the page shows the link's play; also the line of a link refused.
void playstatus(const linkplay& l) {
    platform::pagestatus("Playing the link: frame " + std::to_string(l.play->status.framesdone) + " of " +
                         std::to_string(l.frames) + "; then the fluid is yours. Escape stops.");
}

// The page learns that the fluid is the user's: its buttons work from now.
void handover(page& p) {
    linkplay& l = *p.playing;
    p.panel->handover(l.play->paused(), l.play->shown());
    // The space bar pressed while the script ran was not the user's report.
    p.win->events().keyhit(key_space);
    p.rng = l.play->generator();
    const view shown = l.play->shown();
    const bool paused = l.play->paused();
    const script::scriptedinput held = l.play->input();
    l.play.reset();
    p.session = std::make_unique<app::session>(
        *p.win, p.out, p.rng, nullptr, recordpath, p.panel.get(),
        app::session::playedscript{std::move(l.w), l.text, l.frames, held, paused, shown});
    p.session->steps().pool = p.pool.get();
    p.playing.reset();
    pageready(&p);
    platform::pagestatus(runningstatus);
}

// One frame of the link's script; false when the play is over for good (an
// Escape, a file it could not write).
bool playframe(page& p) {
    linkplay& l = *p.playing;
    if (p.win->events().keyhit(key_escape) != 0) {
        platform::pagestatus("Stopped: Escape ended the link's play. Reload the page to play it again.");
        return false;
    }
    switch (l.play->next()) {
        case script::player::result::frame:
            p.panel->played(l.play->paused(), l.play->shown());
            p.panel->show(l.w, l.ctx);
            if (l.play->status.framesdone % 15 == 0) playstatus(l);
            return true;
        case script::player::result::escaped:
            platform::pagestatus("Stopped: the link's script pressed Escape. Reload the page to play it again.");
            return false;
        case script::player::result::failed:
            platform::pagestatus("fluid2d: the link: line " + std::to_string(l.play->status.line) + ": " +
                                 l.play->status.failure);
            return false;
        case script::player::result::ended:
            handover(p);
            return true;
    }
    return false;
}

const world& shownfluid(const page& p) { return p.playing ? p.playing->w : p.session->fluid(); }

void frame(void* arg) {
    page& p = *static_cast<page*>(arg);
    ++p.frames;
    if (p.playing && p.win->stepdue()) {
        // Whatever was thrown: see main.
        bool more = false;
        try {
            more = playframe(p);
        } catch (...) {
            platform::pagestatus("fluid2d: the link: line " + std::to_string(p.playing->play->status.line) +
                                 ": out of memory");
        }
        if (!more) {
            p.over = true;
            emscripten_cancel_main_loop();
        } else {
            ++p.steps;
        }
        p.out.endframe();
        if (p.firstframe < 0) p.firstframe = emscripten_get_now();
    } else if (!p.playing && p.win->stepdue()) {
        if (p.session->frame()) {
            ++p.steps;
        } else {
            // Escape: the canvas keeps the last frame, the recording can still
            // be saved.
            p.over = true;
            emscripten_cancel_main_loop();
            p.session->finish();
            platform::pagestatus("Stopped: Escape ended the simulation. Reload the page to start again.");
        }
        p.out.endframe();
        if (p.firstframe < 0) p.firstframe = emscripten_get_now();
    }
    if (!p.over && p.panel->paused() != p.paused) {
        p.paused = !p.paused;
        platform::pagestatus(p.paused ? pausedstatus : runningstatus);
    }
    publish(static_cast<double>(p.frames), static_cast<double>(p.steps), shownfluid(p).lastpoint + 1,
            p.firstframe, p.over ? 0 : 1, p.paused ? 1 : 0);
}

// --particles N: a block of N particles or a little fewer (whole rows),
// placed as the benchmark's pools are: 5 pixels apart, 200 to a row, resting
// on the floor; above 28,000 (the box's height) 250 to a row, 3.5 apart.
bool parsearguments(int argc, char** argv, long& particles, int& threads, view& shown, std::string& link,
                    std::string& why) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads") {
            if (!readthreadcount(i + 1 < argc ? argv[++i] : nullptr, threads, why)) return false;
        } else if (arg == "--particles" && i + 1 < argc) {
            char* end = nullptr;
            particles = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || particles < 0 || particles > 50000) {
                why = std::string("particles: give a whole number from 0 to 50000, not '") + argv[i] + "'";
                return false;
            }
        } else if (arg == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (arg == "--view" && i + 1 < argc) {
            if (!viewnamed(argv[++i], shown)) {
                why = std::string("view: give one of ") + viewnames(", ") + ", not '" + argv[i] + "'";
                return false;
            }
        } else {
            why = "unknown argument '" + arg + "'";
            return false;
        }
    }
    return true;
}

// The page's first lines: the start scene and, for --particles, the block.
std::vector<script::command> startlines(long particles) {
    script::command start;
    start.what = script::op::start;
    std::vector<script::command> lines = {start};
    const bool dense = particles > 28000;
    const std::int32_t cols = dense ? 250 : 200;
    const double gap = dense ? 3.5 : 5;
    const auto rows = static_cast<std::int32_t>(particles / cols);
    if (rows == 0) return lines;
    script::command c;
    c.what = script::op::block;
    c.bx = 2;
    c.by = dense ? 2 : 700 - gap * rows;
    c.cols = cols;
    c.rows = rows;
    c.gap = gap;
    lines.push_back(c);
    return lines;
}

}  // namespace

// The page's Save button: the session kept so far (its scene, parameters,
// obstacles and sources, then the input), written out to a file in the
// page's memory, for the page to hand to the user. Null when it could not
// be written.
extern "C" EMSCRIPTEN_KEEPALIVE const char* fluid2d_saverecording(void* state) {
    page& p = *static_cast<page*>(state);
    const std::string text = p.session->sessiontext();
    std::FILE* f = std::fopen(recordpath, "wb");
    if (f == nullptr) return nullptr;
    const bool whole = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !whole) {
        std::fprintf(stderr, "fluid2d: cannot keep the session in %s\n", recordpath);
        return nullptr;
    }
    return recordpath;
}

// The page's Copy link: the fragment, without its '#', that carries the
// session kept so far, the script Save writes. Null when it holds more than
// a link may.
extern "C" EMSCRIPTEN_KEEPALIVE const char* fluid2d_link(void* state) {
    page& p = *static_cast<page*>(state);
    if (!p.session) return nullptr;
    const std::string text = p.session->sessiontext();
    if (text.size() > script::linktextcap) return nullptr;
    p.link = script::makelink(text);
    return p.link.c_str();
}

// The page's Pause, Step and Restart buttons, by their elements' IDs:
// carried out before the next frame's work, as P, N and R are.
extern "C" EMSCRIPTEN_KEEPALIVE void fluid2d_ask(void* state, const char* button) {
    page& p = *static_cast<page*>(state);
    if (p.over || button == nullptr) return;
    p.panel->ask(button);
}

// The page's scene menu, by the scene's name.
extern "C" EMSCRIPTEN_KEEPALIVE void fluid2d_scene(void* state, const char* name) {
    page& p = *static_cast<page*>(state);
    if (p.over || name == nullptr) return;
    p.panel->askscene(name);
}

// The page's view menu, by the view's name.
extern "C" EMSCRIPTEN_KEEPALIVE void fluid2d_view(void* state, const char* name) {
    page& p = *static_cast<page*>(state);
    if (p.over || name == nullptr) return;
    p.panel->askview(name);
}

// The page's sliders and presets: slider `index` moved to `value`, or
// reset (`reset` nonzero); preset `id`. Carried out before the next frame's
// work and recorded as the set lines they make.
extern "C" EMSCRIPTEN_KEEPALIVE void fluid2d_slide(void* state, int index, double value, int reset) {
    page& p = *static_cast<page*>(state);
    if (p.over) return;
    panelchange c;
    c.slider = index;
    c.value = static_cast<float>(value);
    c.reset = reset != 0;
    p.panel->change(c);
}

extern "C" EMSCRIPTEN_KEEPALIVE void fluid2d_preset(void* state, const char* id) {
    page& p = *static_cast<page*>(state);
    if (p.over || id == nullptr) return;
    const app::rows<app::preset> all = app::presets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::string(id) != all.begin()[i].id) continue;
        panelchange c;
        c.preset = static_cast<int>(i);
        p.panel->change(c);
    }
}

int main(int argc, char** argv) {
    platform::setupfloatingpoint();
    workers::setthreadstart({&platform::savefloatingpoint, &platform::loadfloatingpoint});
    std::string why;
    long particles = 0;
    int threads = defaultthreadcount();
    view shown = view::squares;
    std::string link;
    if (!parsearguments(argc, argv, particles, threads, shown, link, why)) {
        platform::pagestatus("fluid2d: " + why);
        std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
        return 2;
    }
    // A link is read and checked whole before anything starts: a bad one
    // leaves the page with its message and nothing loaded.
    std::unique_ptr<linkplay> played;
    if (!link.empty()) {
        played = std::make_unique<linkplay>();
        const bool good = particles == 0 && script::readlink(link, played->text, why) == script::linkresult::ok &&
                          script::loadscripttext(played->text, "the link", played->script, why) ==
                              script::loadresult::ok;
        if (particles != 0) why = "a link carries its own fluid: open it without ?particles";
        if (!good) {
            platform::pagestatus("This link cannot be opened: " + why +
                                 ". Nothing of it was loaded; open the page without its '#' part to start afresh.");
            std::fprintf(stderr, "fluid2d: cannot open the link: %s\n", why.c_str());
            return 2;
        }
        played->frames = script::framesof(played->script);
        link.clear();
        link.shrink_to_fit();
    }

    auto* p = new page();  // the page's for good
    // Whatever was thrown: in the build with threads emscripten 3.1.6's
    // typed handlers catch nothing (docs/platforms.md).
    try {
        p->pool = std::make_unique<workers>(threads);
    } catch (...) {
        why = "cannot start " + std::to_string(threads) + " threads for the step";
        platform::pagestatus("fluid2d: " + why);
        std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
        return 1;
    }
    p->win = platform::window::open("fluid2d", why);
    if (!p->win) {
        platform::pagestatus("fluid2d: " + why);
        std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
        return 1;
    }
    p->panel = app::openpagepanel(*p->win, p->out, p->pool->count(), shown);
    if (played) {
        // The script's reports to the page's console, its dumps (a script
        // made by hand may hold some) to standard output.
        p->playing = std::move(played);
        linkplay& l = *p->playing;
        l.ctx.pool = p->pool.get();
        l.play = std::make_unique<script::player>(l.w, l.ctx, l.script, stdout, p->panel->console());
        l.play->phases = p->panel->phases();
        playstatus(l);
    } else {
        const std::vector<script::command> first = startlines(particles);
        p->session = std::make_unique<app::session>(*p->win, p->out, p->rng, nullptr, recordpath, p->panel.get(),
                                                    shown, &first);
        p->session->steps().pool = p->pool.get();
        pageready(p);
        platform::pagestatus(runningstatus);
    }
    // A call per refresh of the display (requestAnimationFrame); main
    // returns and the runtime stays for the frames.
    emscripten_set_main_loop_arg(frame, p, 0, 0);
    return 0;
}

// What a panel does besides drawing itself, shared by the window's panel
// (panelmode.cpp, drawn over the fluid) and the page's (main_browser.cpp,
// the page's own HTML beside the canvas): the keys and buttons carried out,
// the report's lines kept, the phases timed and the figures worked out.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/panelmodel.h"
#include "script/export.h"
#include "script/frame.h"
#include "script/recorder.h"
#include "sim/console.h"
#include "sim/input.h"
#include "sim/random.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid::app {

// The report's lines go on to the program's console and are kept as the
// frame's, for the panel.
class reportconsole final : public console {
public:
    explicit reportconsole(console& to) : to_(to) {}
    void printline(const std::string& text) override;
    int failure() const override { return to_.failure(); }
    std::vector<std::string> lines;

private:
    console& to_;
};

// The phases' times on the platform's clock, summed until taken.
class phasetimer final : public phasewatch {
public:
    void begin(phase p) override;
    // Nanoseconds by phase (pour .. relax), over `frames` frames.
    std::int64_t sums[phasecount] = {};
    std::int64_t frames = 0;

private:
    std::int64_t start_ = 0;
    int current_ = -1;
};

// Pause, step and restart: P pauses and resumes, N (while paused) runs one
// frame's work, R restarts; the panel's buttons ask the same.
// Carries out a change of the sliders or presets on `w` before the next
// frame's work: the set lines that make it, applied and written to
// `recording` when given.
void applychange(world& w, const panelchange& c, script::recordinput* recording);

// The window's start again (R): `w` restarted, written to `recording` when
// given as `restart`, where the kept script starts over with the lines that
// make the box the restart kept.
void restartbox(world& w, random& rng, script::recordinput* recording);

// Scene `index` of the scenes the program carries (script/scenes.h) in
// place of whatever the box holds: `w` reset (sim/scene.h), then the
// scene's lines carried out; written to `recording` when given as `reset`
// and those lines, where the kept script starts over. The window's scene
// menu and its [ and ], and the page's menu.
void switchscene(std::size_t index, world& w, random& rng, script::recordinput* recording);

class panelcontrols {
public:
    panelcontrols();
    // The scene chosen in the frame just shown, before everything else
    // (the lines after it then act on the new box): the menu's choice
    // (asked.pickscene), or [ and ] for the one before and after the
    // scene last chosen, in the order of the list and round.
    void choosescene(input& keys, const panelrequests& asked, world& w, random& rng,
                     script::recordinput* recording);
    // The scene the window started on (--scene), the start's by default.
    void startscene(std::size_t index) { scene_ = index; }
    std::size_t scene() const { return scene_; }

    // Before the frame's work: the keys hit and the buttons' requests
    // carried out on `w` (written to `recording` when given). Returns
    // whether the frame works (pours and steps) or, paused, only asks for
    // Escape.
    bool apply(input& keys, const panelrequests& asked, world& w, random& rng,
               script::recordinput* recording);
    // A script has the controls (`paused` as it has it): P, N and R hit
    // meanwhile are dropped.
    void played(input& keys, bool paused);
    bool paused() const { return frame_.paused(); }
    // Whether the window's export of frames is under way.
    bool exporting() const { return exports_.has_value(); }

    // The view shown: V steps to the next, the view menu picks one, a
    // played script's `view` sets it; each change is recorded.
    view shown() const { return view_; }
    void startview(view v) { view_ = v; }
    void playedview(view v) { view_ = v; }

private:
    void showview(view v, script::recordinput* recording);
    // The export button: the frame just shown written first, then the
    // export started (into exportfolder) or stopped, as a script's
    // `export vtk` and `export off` do, and recorded so.
    void exportframe(const world& w);
    void toggleexport(script::recordinput* recording);

    script::framestate frame_;
    view view_ = view::squares;
    std::size_t scene_;
    std::optional<script::exporter> exports_;
    std::int64_t frames_ = 0;  // frames run, as a played script counts them
};

// The figures: frames presented over the last second, the phases' means,
// renewed four times a second.
class panelmeter {
public:
    panelmeter();
    // A frame was presented at `ns` (the platform's precise clock).
    void presented(std::int64_t ns);
    // `f` brought up to date at `now` for `w`, stepped in `ctx`.
    void update(panelfigures& f, const world& w, const stepcontext& ctx, bool paused, std::int64_t now);
    phasetimer timer;

private:
    std::deque<std::int64_t> presented_;  // the last second's presentations, ns
    std::int64_t last_ = 0;
};

}  // namespace fluid::app

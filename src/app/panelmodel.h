// What the panels show and offer, once for both: the window's, drawn with
// Dear ImGui over the fluid (render/panel.h draws what windowview gives),
// and the page's, in the page's own HTML beside the canvas (pageupdate, one
// JSON object a frame). A figure is a field of panelfigures and a row of
// the figures' table; a control is a row of the controls' table; a button
// a row of the buttons'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/panelview.h"
#include "render/views.h"
#include "sim/parameters.h"
#include "sim/step.h"

namespace fluid::app {

inline constexpr int phasecount = static_cast<int>(phase::done);

// The phases' names, as both panels label their times: pour .. relax.
const char* phasename(phase p);

// What the panels show.
struct panelfigures {
    std::int32_t particles = 0;
    double fps = 0;  // frames presented over the last second
    // Milliseconds a frame by phase, averaged over the frames that ran their
    // work: the pouring, then the step's four phases.
    double ms[phasecount] = {};
    const char* arithmetic = "";  // the extended arithmetic: x87 or portable
    const char* searchpath = "";  // the search's instructions: AVX2, SSE2, C++
    int threads = 1;              // the threads that step the fluid
    bool paused = false;
    bool exporting = false;           // the window's export of frames under way
    std::vector<std::string> report;  // the last report's lines as printed; none yet: empty
    parameters params;                // the model's parameters in force

    double phasems(phase p) const { return ms[static_cast<int>(p)]; }
    // The step's phases together, the pouring left out.
    double stepms() const;
};

// A row of the figures: its lines on the window's panel, and on the page a
// term and its text in the element panel-ID.
struct figurerow {
    const char* id;
    const char* term;
    void (*window)(const panelfigures& f, std::vector<std::string>& lines);
    std::string (*page)(const panelfigures& f);
};

// A key or a button of the mouse and what it does, as each panel lists it.
// The page writes its key (when it has one) as a key cap and `pageterm`
// after it; it lists only the controls it has.
struct control {
    const char* key;       // the window's panel's name for it
    const char* does;      // and what it says it does
    const char* pagekey;   // null: not a key cap
    const char* pageterm;  // null: not on the page
    const char* pagedoes;
};

// What a panel's buttons asked for in the frame just shown; carried out by
// the frame loop before the next frame's work, as the keys are.
struct panelrequests {
    bool pause = false;  // pause or resume
    bool step = false;
    bool restart = false;
    int pickview = -1;  // the view menu's choice (render/views.h's order), or -1
    int pickscene = -1;  // the scene menu's choice (script/scenes.h's order), or -1
    // The window's panel alone: start or stop the export of frames; save
    // the session (app/sessionfile.h).
    bool exporting = false;
    bool save = false;
};

// The window's panel's own button after the table's: the frames exported
// as VTK files into this folder (made when missing) from the next frame on,
// until pressed again.
inline constexpr const char* exportfolder = "fluid2d-frames";

// A button of both panels: on the page the button panel-less ID, in the
// window the same labelled with its key.
struct buttonrow {
    const char* id;
    const char* running;  // its name while the fluid runs
    const char* paused;   // and while it is paused
    const char* key;
    bool whilepaused;     // of use only while paused
    bool panelrequests::*asks;
};

template <typename row>
struct rows {
    const row* first;
    std::size_t count;
    const row* begin() const { return first; }
    const row* end() const { return first + count; }
    std::size_t size() const { return count; }
};
rows<figurerow> figurerows();
rows<control> controls();
rows<buttonrow> buttons();

// The window's panel for `f`.
panelview windowview(const panelfigures& f);
// What the buttons of the window's panel, pressed as `pressed` has it (a
// bit each, in the table's order), ask for.
panelrequests requested(unsigned pressed);
// What the page's button `id` asks for (nothing for an unknown one), added
// to `asked`.
void requested(const std::string& id, panelrequests& asked);

// A preset of the parameters: one click sets them all.
struct preset {
    const char* id;    // on the page: the button preset-ID
    const char* name;  // its label
    parameters values;
};
rows<preset> presets();

// The parameters that a change of the sliders or presets asks for, from
// `now`: a slider's parameter moved to its value (within its range; for a
// gravity too long the other component shortened until it holds), or back
// to its default; a preset's values.
parameters changedparameters(const parameters& now, const panelchange& c);

// The page's panel for `f`, as one JSON object: the figures by name, the
// rows' texts, the buttons' names.
std::string pageupdate(const panelfigures& f);
// The page's list of the controls, as one JSON array.
std::string pagecontrols();
// The page's sliders and presets, as one JSON object: "sliders", a name,
// low and high ends and default each, in the table's order; "presets", an
// id and a name each.
std::string pageparameters();
// The page's scene menu, as one JSON array: a name and a description each,
// in the order of script/scenes.h.
std::string pagescenes();

// The view menu and, for a coloured view, the legend of `w`, as the
// window's panel shows them (added to `v`) and as the page does (one JSON
// object: the view's name, the views' names, the legend or null).
void viewmenu(panelview& v, view shown, const world& w);
std::string pageview(view shown, const world& w);

// `value` with `digits` decimals, as the page's script writes a number
// (ties away from zero).
std::string fixed(double value, int digits);
// `n` with commas between the thousands, as the page's script writes a count.
std::string grouped(std::int64_t n);

}  // namespace fluid::app

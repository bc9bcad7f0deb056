// What the window's panel shows, as text and buttons: the panel draws it
// and does not know what the lines mean (app/panelmodel.h writes them).
#pragma once

#include <string>
#include <vector>

namespace fluid {

struct panelview {
    struct button {
        std::string label;
        bool enabled = true;
    };
    std::string title;
    std::vector<std::string> figures;
    // In a row under the figures; the first is the one the tests click.
    std::vector<button> buttons;
    // The model's parameters, a slider each with a reset beside it, and
    // the presets' buttons under them.
    struct slider {
        std::string label;  // the name and the range
        float value = 0, low = 0, high = 1;
    };
    std::vector<slider> sliders;
    std::vector<std::string> presets;
    // The tools in a row of their own under the buttons (none: no row), the
    // one chosen lit.
    std::vector<std::string> tools;
    int tool = -1;
    // Under the tools while one is at work (a source's velocity), or empty.
    std::string toolhint;
    std::string reporthead;
    std::vector<std::string> report;  // as shown, "none yet" included
    std::vector<std::string> controls;

    // The view menu: the views' names in their order, the one shown.
    std::vector<std::string> views;
    int view = 0;
    // A coloured view's legend: its title (quantity and unit) and the
    // range's ends as written under the colour bar; no legend when the
    // title is empty.
    std::string legendtitle, legendlo, legendhi;

    // The scene menu (none: no menu): the scenes' names and descriptions in
    // their order, the one chosen last lit.
    std::vector<std::string> scenes, sceneabouts;
    int scene = -1;
    // The Save field under it: the file's name, and what the last Save did
    // (a failure shown as one).
    std::string savename, savemessage;
    bool savefailed = false;
};

// What the panel's sliders and presets were asked for in the frame just
// drawn: at most one of them.
struct panelchange {
    int slider = -1;     // the slider moved or reset, or -1
    bool reset = false;  // its reset, rather than a move to `value`
    float value = 0;
    int preset = -1;     // the preset clicked, or -1
};

}  // namespace fluid

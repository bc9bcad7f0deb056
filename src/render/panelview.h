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
    // The tools in a row of their own under the buttons (none: no row), the
    // one chosen lit.
    std::vector<std::string> tools;
    int tool = -1;
    std::string reporthead;
    std::vector<std::string> report;  // as shown, "none yet" included
    std::vector<std::string> controls;
};

}  // namespace fluid

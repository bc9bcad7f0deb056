// The panel on a web page: the figures in the page's own HTML beside the
// canvas (WebGL has no room for the window's panel), the page's Pause, Step
// and Restart buttons, and the keys P, N and R as in the window.
#pragma once

#include <memory>

#include "app/panelmode.h"

namespace fluid::app {

class pagepanel : public panelmode {
public:
    // What the page's buttons ask for, carried out before the next frame's
    // work.
    enum class button { pause = 1, step = 2, restart = 3 };
    virtual void ask(button b) = 0;
};

// The page's panel for the fluid on `win`, reports going to `out`.
std::unique_ptr<pagepanel> openpagepanel(platform::window& win, platform::console& out);

}  // namespace fluid::app

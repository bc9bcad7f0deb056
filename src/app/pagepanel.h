// The panel on a web page: the figures in the page's own HTML beside the
// canvas (WebGL has no room for the window's panel), the page's Pause, Step
// and Restart buttons, and the keys P, N and R as in the window.
#pragma once

#include <memory>
#include <string>

#include "app/panelmode.h"
#include "render/panelview.h"

namespace fluid::app {

class pagepanel : public panelmode {
public:
    // What the page's button `id` (panelmodel.h's buttons) asks for,
    // carried out before the next frame's work.
    virtual void ask(const std::string& id) = 0;
    // Whether the fluid is paused (P, the Pause button, or a script's pause).
    virtual bool paused() const = 0;
    // The page's view menu: the view named `name` from the next frame on
    // (recorded as V is); an unknown name is ignored.
    virtual void askview(const std::string& name) = 0;
    // A slider moved or reset, or a preset clicked on the page: carried out
    // before the next frame's work.
    virtual void change(const panelchange& c) = 0;
    // The page's scene menu: the scene named `name` in place of the box's
    // fluid before the next frame's work (recorded as `reset` and its
    // lines); an unknown name is ignored.
    virtual void askscene(const std::string& name) = 0;
};

// The page's panel for the fluid on `win`, stepped on `threads` threads,
// reports going to `out`, in view `start` at first.
std::unique_ptr<pagepanel> openpagepanel(platform::window& win, console& out, int threads, view start);

}  // namespace fluid::app

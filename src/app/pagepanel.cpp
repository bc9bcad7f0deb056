#include "app/pagepanel.h"

#include <emscripten/emscripten.h>

#include "app/panelmodel.h"
#include "app/panelstate.h"
#include "app/tools.h"
#include "script/frame.h"
#include "arith/extended.h"
#include "platform/system.h"
#include "render/draw.h"

namespace fluid::app {

namespace {

// The figures to the page (Module.onPanel), which shows them beside the
// canvas: one JSON object a frame (panelmodel.h).
EM_JS(void, publishpanel, (const char* json), {
    if (Module.onPanel) Module.onPanel(JSON.parse(UTF8ToString(json)));
});

// The page lists the controls from the same table as the window's panel.
EM_JS(void, publishcontrols, (const char* json), {
    if (Module.onControls) Module.onControls(JSON.parse(UTF8ToString(json)));
});

class htmlpanel final : public pagepanel {
public:
    htmlpanel(platform::window& win, fluid::console& out) : win_(win), out_(out), mouse_(win.events(), tools_) {
        figures_.arithmetic = realisnative ? "x87" : "portable";
        figures_.threads = 1;
        publishcontrols(pagecontrols().c_str());
    }

    // A page has no close button of its own: closing the tab ends it all.
    bool closing() const override { return false; }
    input& fluidinput() override { return mouse_; }
    // The page shows the report itself.
    fluid::console& console() override { return out_; }
    phasewatch* phases() override { return &meter_.timer; }

    bool controls(world& w, random& rng, script::recordinput* recording) override {
        const panelrequests asked = asked_;
        asked_ = {};
        input& raw = win_.events();
        // The tools' lines before the frame's, as the recording has them.
        if (const auto c = tools_.frame(raw.buttondown(button_left) != 0, raw.pointerx(), raw.pointery(), w)) {
            script::applyobstacle(*c, w);
            if (recording) recording->line(*c);
        }
        return controls_.apply(raw, asked, w, rng, recording);
    }

    void show(const world& w, const stepcontext& ctx) override {
        const std::optional<obstacle> dragged = tools_.dragged();
        drawpoints(w, win_, dragged ? &*dragged : nullptr);
        const std::int64_t now = platform::precisens();
        meter_.presented(now);
        meter_.update(figures_, w, ctx, controls_.paused(), now);
        publishpanel(pageupdate(figures_).c_str());
    }

    void played(bool paused) override {
        controls_.played(win_.events(), paused);
        asked_ = {};
    }
    void handover(bool paused) override { played(paused); }

    void ask(const std::string& id) override {
        if (const toolrow* t = toolofbutton(id)) tools_.current = t->which;
        requested(id, asked_);
    }

private:
    platform::window& win_;
    fluid::console& out_;
    panelmeter meter_;
    panelcontrols controls_;
    panelrequests asked_;
    panelfigures figures_;
    toolstate tools_;
    toolinput mouse_;
};

}  // namespace

std::unique_ptr<pagepanel> openpagepanel(platform::window& win, console& out) {
    return std::make_unique<htmlpanel>(win, out);
}

}  // namespace fluid::app

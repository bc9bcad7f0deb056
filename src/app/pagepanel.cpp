#include "app/pagepanel.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>

#include "app/panelmodel.h"
#include "app/panelstate.h"
#include "app/tools.h"
#include "script/frame.h"
#include "script/scenes.h"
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

// The page makes its sliders and presets from the same tables.
EM_JS(void, publishparameters, (const char* json), {
    if (Module.onParameters) Module.onParameters(JSON.parse(UTF8ToString(json)));
});

// The page lists the controls from the same table as the window's panel.
EM_JS(void, publishcontrols, (const char* json), {
    if (Module.onControls) Module.onControls(JSON.parse(UTF8ToString(json)));
});

// The page's scene menu: the scenes once (Module.onScenes), the one in the
// box whenever it changes (Module.onScene, its index), by the menu or by [
// and ].
EM_JS(void, publishscenes, (const char* json), {
    if (Module.onScenes) Module.onScenes(JSON.parse(UTF8ToString(json)));
});
EM_JS(void, publishscene, (int index), {
    if (Module.onScene) Module.onScene(index);
});

// The view and its legend to the page (Module.onView), when either
// changes: the page's view menu and legend show them.
EM_JS(void, publishview, (const char* json), {
    if (Module.onView) Module.onView(JSON.parse(UTF8ToString(json)));
});

class htmlpanel final : public pagepanel {
public:
    htmlpanel(platform::window& win, fluid::console& out, int threads)
        : win_(win), out_(out), mouse_(win.events(), tools_) {
        figures_.arithmetic = realisnative ? "x87" : "portable";
        figures_.threads = threads;
        publishcontrols(pagecontrols().c_str());
        publishparameters(pageparameters().c_str());
        publishscenes(pagescenes().c_str());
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
        // A new scene first: the frame's other lines act on it.
        controls_.choosescene(raw, asked, w, rng, recording);
        // The tools' lines before the frame's, as the recording has them.
        if (const auto c = tools_.frame(raw.buttondown(button_left) != 0, raw.pointerx(), raw.pointery(), w)) {
            applytool(*c, w);
            if (recording) recording->line(*c);
        }
        applychange(w, change_, recording);
        change_ = {};
        return controls_.apply(raw, asked, w, rng, recording);
    }

    void show(const world& w, const stepcontext& ctx) override {
        frame_.shown = controls_.shown();
        // A shape being drawn shows lighter over the squares.
        const std::optional<obstacle> dragged = tools_.dragged();
        if (frame_.shown == view::squares && dragged)
            drawpoints(w, win_, &*dragged);
        else
            frame_.present(w, win_);
        const std::int64_t now = platform::precisens();
        meter_.presented(now);
        meter_.update(figures_, w, ctx, controls_.paused(), now);
        figures_.params = w.params;
        publishpanel(pageupdate(figures_).c_str());
        showview(w);
        if (controls_.scene() != sentscene_) {
            sentscene_ = controls_.scene();
            publishscene(static_cast<int>(sentscene_));
        }
    }

    void played(bool paused, view shown) override {
        controls_.played(win_.events(), paused);
        controls_.playedview(shown);
        asked_ = {};
        change_ = {};
    }
    void handover(bool paused, view shown) override { played(paused, shown); }

    void start(view v) { controls_.startview(v); }
    void ask(const std::string& id) override {
        if (const toolrow* t = toolofbutton(id)) tools_.current = t->which;
        requested(id, asked_);
    }
    bool paused() const override { return controls_.paused(); }
    void askview(const std::string& name) override {
        view v = view::squares;
        if (viewnamed(name, v)) asked_.pickview = static_cast<int>(v);
    }
    void change(const panelchange& c) override { change_ = c; }
    void askscene(const std::string& name) override {
        if (const script::scenedef* s = script::findscene(name))
            asked_.pickscene = static_cast<int>(s - script::builtinscenes);
    }

private:
    platform::window& win_;
    fluid::console& out_;
    panelmeter meter_;
    panelcontrols controls_;
    panelrequests asked_;
    panelchange change_;
    panelfigures figures_;

    // The view menu and legend, sent when they change: the legend's range
    // follows the data, four times a second at most, as the figures do.
    void showview(const world& w) {
        const std::int64_t now = platform::precisens();
        if (controls_.shown() == sentview_ && now - sentat_ < 250000000) return;
        const std::string json = pageview(controls_.shown(), w);
        sentview_ = controls_.shown();
        sentat_ = now;
        if (json == sent_) return;
        sent_ = json;
        publishview(json.c_str());
    }

    viewframe frame_;
    std::size_t sentscene_ = SIZE_MAX;  // none sent yet
    view sentview_ = view::squares;
    std::int64_t sentat_ = 0;
    std::string sent_;
    toolstate tools_;
    toolinput mouse_;
};

}  // namespace

std::unique_ptr<pagepanel> openpagepanel(platform::window& win, console& out, int threads, view start) {
    auto panel = std::make_unique<htmlpanel>(win, out, threads);
    panel->start(start);
    return panel;
}

}  // namespace fluid::app

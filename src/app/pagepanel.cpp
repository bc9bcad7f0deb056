#include "app/pagepanel.h"

#include <emscripten/emscripten.h>

#include "app/panelstate.h"
#include "arith/extended.h"
#include "platform/system.h"
#include "render/draw.h"

namespace fluid::app {

namespace {

// The figures to the page (Module.onPanel), which shows them beside the
// canvas.
EM_JS(void, publishpanel,
      (int particles, double fps, double stepms, double pourms, double integratems, double searchms, double reportms,
       double relaxms, const char* arithmetic, const char* searchpath, int threads, int paused),
      {
          if (!Module.onPanel) return;
          Module.onPanel({
              particles : particles,
              fps : fps,
              stepMs : stepms,
              pourMs : pourms,
              integrateMs : integratems,
              searchMs : searchms,
              reportMs : reportms,
              relaxMs : relaxms,
              arithmetic : UTF8ToString(arithmetic),
              searchPath : UTF8ToString(searchpath),
              threads : threads,
              paused : paused != 0
          });
      });

class htmlpanel final : public pagepanel {
public:
    htmlpanel(platform::window& win, platform::console& out) : win_(win), out_(out) {
        figures_.arithmetic = realisnative ? "x87" : "portable";
        figures_.threads = 1;
    }

    // A page has no close button of its own: closing the tab ends it all.
    bool closing() const override { return false; }
    platform::input& fluidinput() override { return win_.events(); }
    // The page shows the report itself.
    platform::console& console() override { return out_; }
    phasewatch* phases() override { return &meter_.timer; }

    bool controls(world& w, platform::random& rng, script::recordinput* recording) override {
        const panelrequests asked = asked_;
        asked_ = {};
        return controls_.apply(win_.events(), asked, w, rng, recording);
    }

    void show(const world& w, const stepcontext& ctx) override {
        drawpoints(w, win_);
        const std::int64_t now = platform::precisens();
        meter_.presented(now);
        meter_.update(figures_, w, ctx, controls_.paused(), now);
        const panelfigures& f = figures_;
        publishpanel(f.particles, f.fps, f.stepms, f.pourms, f.integratems, f.searchms, f.reportms, f.relaxms,
                     f.arithmetic, f.searchpath, f.threads, f.paused ? 1 : 0);
    }

    void played(bool paused) override {
        controls_.played(win_.events(), paused);
        asked_ = {};
    }
    void handover(bool paused) override { played(paused); }

    void ask(button b) override {
        switch (b) {
            case button::pause: asked_.pause = true; break;
            case button::step: asked_.step = true; break;
            case button::restart: asked_.restart = true; break;
        }
    }

private:
    platform::window& win_;
    platform::console& out_;
    panelmeter meter_;
    panelcontrols controls_;
    panelrequests asked_;
    panelfigures figures_;
};

}  // namespace

std::unique_ptr<pagepanel> openpagepanel(platform::window& win, platform::console& out) {
    return std::make_unique<htmlpanel>(win, out);
}

}  // namespace fluid::app

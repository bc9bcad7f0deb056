#include "app/panelmode.h"

#include <cstdint>

#include "app/panelmodel.h"
#include "app/panelstate.h"
#include "app/sessionfile.h"
#include "app/tools.h"
#include "script/frame.h"
#include "script/scenes.h"
#include "arith/extended.h"
#include "platform/system.h"
#include "render/draw.h"
#include "render/panel.h"

namespace fluid::app {

namespace {

constexpr std::int64_t second = 1000000000;  // ns

// The fluid's view of the mouse with the panel over it: a press that begins
// over the panel is the panel's until it is released, and the fluid sees the
// button up; one that begins over the fluid stays the fluid's when dragged
// over the panel. The left button is the fluid's pull only with that tool
// chosen; with the pour tool it pours as A does, with the others the fluid
// does not see it (tools.h).
//
// While the panel's text field has the keyboard, the keys are its: the
// fluid sees none pressed (an Escape there ends the editing, not the
// program).
class fluidmouse final : public input {
public:
    fluidmouse(input& from, const panel& p, const toolstate& t) : from_(from), panel_(p), tools_(t) {}
    int keyhit(int key) override {
        const int n = from_.keyhit(key);
        if (!panel_.typing()) return n;
        if (key == key_escape && n > 0) escaped = true;
        return 0;
    }
    int keydown(int key) override {
        if (panel_.typing()) return 0;
        const int down = from_.keydown(key);
        if (key == key_a && down == 0 && tools_.pours() && fluidleft()) return 1;
        return down;
    }
    int buttondown(int button) override {
        const int down = owned(button);
        if (button == button_left && !tools_.pulls()) return 0;
        return down;
    }
    // The left button held, and the fluid's.
    bool fluidleft() { return owned(button_left) != 0; }
    int pointerx() override { return from_.pointerx(); }
    int pointery() override { return from_.pointery(); }
    // Looks at the buttons at the start of every frame, worked or paused, so
    // that a press over the panel is the panel's from its first frame.
    void see() {
        for (int b = 1; b <= 3; ++b) owned(b);
    }
    bool escaped = false;  // Escape was pressed while the field had the keyboard

private:
    int owned(int button) {
        const int down = from_.buttondown(button);
        if (button < 1 || button > 3) return down;
        owner& o = owners_[button - 1];
        if (down == 0) {
            o = owner::none;
            return 0;
        }
        if (o == owner::none) o = panel_.claims(from_.pointerx(), from_.pointery()) ? owner::panel : owner::fluid;
        return o == owner::panel ? 0 : down;
    }

    enum class owner : std::uint8_t { none, fluid, panel };
    input& from_;
    const panel& panel_;
    const toolstate& tools_;
    owner owners_[3] = {owner::none, owner::none, owner::none};
};

// The panel's keys while its text field has the keyboard: taken, and
// none seen.
class mutedkeys final : public input {
public:
    explicit mutedkeys(input& from) : from_(from) {}
    int keyhit(int key) override {
        from_.keyhit(key);
        return 0;
    }
    int keydown(int) override { return 0; }
    int buttondown(int button) override { return from_.buttondown(button); }
    int pointerx() override { return from_.pointerx(); }
    int pointery() override { return from_.pointery(); }

private:
    input& from_;
};

class imguipanel final : public panelmode {
public:
    imguipanel(platform::window& win, fluid::console& out, int threads, view start, int scene)
        : win_(win), report_(out), panel_(win.pixelscale()), mouse_(win.events(), panel_, tools_),
          closes_(win.closerequests()), saver_(defaultsessionpath()) {
        controls_.startview(start);
        if (scene >= 0) controls_.startscene(static_cast<std::size_t>(scene));
        figures_.arithmetic = realisnative ? "x87" : "portable";
        figures_.threads = threads;
        lastframe_ = platform::precisens();
    }

    bool closing() const override { return win_.closerequests() != closes_; }
    input& fluidinput() override { return mouse_; }
    fluid::console& console() override { return report_; }
    phasewatch* phases() override { return &meter_.timer; }

    bool controls(world& w, random& rng, script::recordinput* recording) override {
        platform::eventinput& events = win_.events();
        mutedkeys muted(events);
        input& keys = panel_.typing() ? static_cast<input&>(muted) : events;
        if (keys.keyhit(key_f1) % 2 != 0) panel_.visible = !panel_.visible;
        mouse_.see();
        const panelrequests asked = asked_;
        asked_ = {};
        // A new scene first: the frame's other lines act on it.
        controls_.choosescene(keys, asked, w, rng, recording);
        if (chosen_ >= 0) tools_.current = toolrows()[chosen_].which;
        chosen_ = -1;
        // The tools' lines before the frame's, as the recording has them.
        if (const auto c = tools_.frame(mouse_.fluidleft(), events.pointerx(), events.pointery(), w)) {
            applytool(*c, w);
            if (recording) recording->line(*c);
        }
        // The sliders' and presets' change of the frame shown, as the set
        // lines that make it, before the frame's controls.
        applychange(w, change_, recording);
        change_ = {};
        // Ctrl+S, in the field too; the session as far as the last frame.
        events.keyhit(key_s);
        if (events.ctrlhit(key_s) > 0 || asked.save) save(recording);
        return controls_.apply(keys, asked, w, rng, recording);
    }

    void save(const script::recordinput* recording) {
        if (recording == nullptr) {
            saver_.failed = true;
            saver_.message = "A played script's session is not kept: its script is the session.";
            return;
        }
        saver_.save(recording->kept());
    }

    // The panel shows the legend; hidden, the frame does.
    void drawview(const world& w, const cover& hidden) {
        frame_.shown = controls_.shown();
        frame_.extras.legend = !panel_.visible;
        frame_.draw(w, win_, hidden);
    }

    void show(const world& w, const stepcontext& ctx) override {
        if (!report_.lines.empty()) {
            figures_.report.swap(report_.lines);
            report_.lines.clear();
        }
        const std::int64_t now = platform::precisens();
        meter_.update(figures_, w, ctx, controls_.paused(), now);
        figures_.exporting = controls_.exporting();
        platform::eventinput& in = win_.events();
        panelpointer p;
        p.x = in.pointerx();
        p.y = in.pointery();
        for (int b = 0; b < 3; ++b) {
            p.down[b] = in.buttondown(b + 1) != 0;
            p.presses[b] = in.buttonpresses(b + 1);
        }
        p.seconds = static_cast<double>(now - lastframe_) / second;
        lastframe_ = now;
        for (const int k : editkeys) p.keys[k] = in.keydown(k) != 0 || in.keyhit(k) > 0;
        for (const int k : ctrlkeys) p.keys[k] = in.keydown(k) != 0;
        for (const int k : shiftkeys) p.keys[k] = in.keydown(k) != 0;
        if (mouse_.escaped) p.keys[key_escape] = true;
        mouse_.escaped = false;
        p.typed = in.taketyped();
        figures_.params = w.params;
        panelview view = windowview(figures_);
        for (std::size_t t = 0; t < toolcount; ++t) view.tools.push_back(toolrows()[t].label);
        for (std::size_t t = 0; t < toolcount; ++t)
            if (toolrows()[t].which == tools_.current) view.tool = static_cast<int>(t);
        viewmenu(view, controls_.shown(), w);
        for (std::size_t i = 0; i < script::builtinscenecount; ++i) {
            view.scenes.emplace_back(script::builtinscenes[i].name);
            view.sceneabouts.emplace_back(script::builtinscenes[i].about);
        }
        view.scene = static_cast<int>(controls_.scene());
        view.savename = saver_.name;
        view.savemessage = saver_.message;
        view.savefailed = saver_.failed;
        const std::optional<emitter> source = tools_.draggedsource();
        if (source) view.toolhint = sourcetext(*source);
        drawview(w, panel_.keep(view, p));
        if (const auto o = tools_.dragged()) drawoutline(*o);
        // The sources, and the one being dragged out with its velocity.
        for (const emitter& e : w.emitters.sources()) drawsource(e.x, e.y, e.x, e.y);
        if (source)
            drawsource(source->x, source->y, source->x + source->vx * sourcedrag, source->y + source->vy * sourcedrag);
        asked_ = requested(panel_.draw(view, p));
        asked_.pickview = panel_.pickedview();
        asked_.pickscene = panel_.pickedscene();
        asked_.save = panel_.submitted();
        if (const std::string* name = panel_.renamed()) saver_.rename(*name);
        change_ = panel_.changed();
        chosen_ = panel_.toolchosen();
        win_.present();
        meter_.presented(platform::precisens());
    }

    void played(bool paused, view shown) override {
        platform::eventinput& keys = win_.events();
        if (keys.keyhit(key_f1) % 2 != 0) panel_.visible = !panel_.visible;
        keys.keyhit(key_s);
        keys.ctrlhit(key_s);
        controls_.played(keys, paused);
        controls_.playedview(shown);
        asked_ = {};
        change_ = {};
    }

    void handover(bool paused, view shown) override { played(paused, shown); }

private:
    platform::window& win_;
    reportconsole report_;
    panelmeter meter_;
    panel panel_;
    toolstate tools_;
    int chosen_ = -1;  // the tool pressed in the frame shown, or -1
    fluidmouse mouse_;
    int closes_;  // close requests before the panel opened
    panelcontrols controls_;
    panelrequests asked_;
    panelchange change_;  // what the sliders and presets asked for
    panelfigures figures_;
    viewframe frame_;
    std::int64_t lastframe_ = 0;
    sessionsaver saver_;
};

}  // namespace

std::unique_ptr<panelmode> openpanel(platform::window& win, console& out, int threads, view start, int scene) {
    return std::make_unique<imguipanel>(win, out, threads, start, scene);
}

}  // namespace fluid::app

#include "app/panelmode.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "arith/extended.h"
#include "platform/system.h"
#include "render/draw.h"
#include "render/panel.h"
#include "sim/scene.h"

namespace fluid::app {

namespace {

constexpr std::int64_t second = 1000000000;  // ns
// The figures change four times a second: means over a quarter of a second
// are steady enough to read, and the panel's pixels can be kept in between.
constexpr std::int64_t figuresevery = second / 4;

// The report's lines go on to the program's console and are kept as the
// frame's, for the panel.
class reportconsole final : public platform::console {
public:
    explicit reportconsole(platform::console& to) : to_(to) {}
    void printline(const std::string& text) override {
        to_.printline(text);
        lines.push_back(text);
    }
    int failure() const override { return to_.failure(); }
    std::vector<std::string> lines;

private:
    platform::console& to_;
};

// The phases' times on the platform's clock, summed until taken.
class phasetimer final : public phasewatch {
public:
    void begin(phase p) override {
        const std::int64_t now = platform::precisens();
        if (current_ >= 0) sums[current_] += now - start_;
        if (p == phase::done) {
            current_ = -1;
            ++frames;
            return;
        }
        current_ = static_cast<int>(p);
        start_ = now;
    }
    // Nanoseconds by phase (pour .. relax), over `frames` frames.
    std::int64_t sums[static_cast<int>(phase::done)] = {};
    std::int64_t frames = 0;

private:
    std::int64_t start_ = 0;
    int current_ = -1;
};

// The fluid's view of the mouse with the panel over it: a press that begins
// over the panel is the panel's until it is released, and the fluid sees the
// button up; one that begins over the fluid stays the fluid's when dragged
// over the panel.
class fluidmouse final : public platform::input {
public:
    fluidmouse(platform::input& from, const panel& p) : from_(from), panel_(p) {}
    int keyhit(int key) override { return from_.keyhit(key); }
    int keydown(int key) override { return from_.keydown(key); }
    int buttondown(int button) override {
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
    int pointerx() override { return from_.pointerx(); }
    int pointery() override { return from_.pointery(); }
    // Looks at the buttons at the start of every frame, worked or paused, so
    // that a press over the panel is the panel's from its first frame.
    void see() {
        for (int b = 1; b <= 3; ++b) buttondown(b);
    }

private:
    enum class owner : std::uint8_t { none, fluid, panel };
    platform::input& from_;
    const panel& panel_;
    owner owners_[3] = {owner::none, owner::none, owner::none};
};

class imguipanel final : public panelmode {
public:
    imguipanel(platform::window& win, platform::console& out, int threads)
        : win_(win), report_(out), panel_(win.pixelscale()), mouse_(win.events(), panel_),
          closes_(win.closerequests()) {
        figures_.arithmetic = realisnative ? "x87" : "portable";
        figures_.threads = threads;
        lastframe_ = lastfigures_ = platform::precisens();
    }

    bool closing() const override { return win_.closerequests() != closes_; }
    platform::input& fluidinput() override { return mouse_; }
    platform::console& console() override { return report_; }
    phasewatch* phases() override { return &timer_; }

    bool controls(world& w, platform::random& rng, script::recordinput* recording) override {
        platform::eventinput& keys = win_.events();
        if (keys.keyhit(platform::key_f1) % 2 != 0) panel_.visible = !panel_.visible;
        mouse_.see();
        const panelrequests asked = asked_;
        asked_ = {};
        if (keys.keyhit(platform::key_r) + (asked.restart ? 1 : 0) > 0) {
            restart(w, rng);
            if (recording) recording->control(script::op::restart);
        }
        for (int n = keys.keyhit(platform::key_p) + (asked.pause ? 1 : 0); n > 0; --n) {
            paused_ = !paused_;
            steps_ = 0;
            if (recording) recording->control(paused_ ? script::op::pause : script::op::resume);
        }
        // N and the Step button do nothing while the fluid runs; presses
        // while paused are run one a frame.
        const int steps = keys.keyhit(platform::key_n) + (asked.step ? 1 : 0);
        if (!paused_) return true;
        steps_ += steps;
        if (steps_ == 0) return false;
        --steps_;
        if (recording) recording->control(script::op::step);
        return true;
    }

    void show(const world& w) override {
        if (!report_.lines.empty()) {
            figures_.report.swap(report_.lines);
            report_.lines.clear();
        }
        drawfluid(w, win_);
        const std::int64_t now = platform::precisens();
        updatefigures(w, now);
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
        asked_ = panel_.draw(figures_, p);
        win_.present();
        const std::int64_t shown = platform::precisens();
        presented_.push_back(shown);
        while (shown - presented_.front() >= second) presented_.pop_front();
    }

    void played(bool paused) override {
        paused_ = paused;
        steps_ = 0;
        platform::eventinput& keys = win_.events();
        if (keys.keyhit(platform::key_f1) % 2 != 0) panel_.visible = !panel_.visible;
        keys.keyhit(platform::key_p);
        keys.keyhit(platform::key_n);
        keys.keyhit(platform::key_r);
        asked_ = {};
    }

    void handover(bool paused) override { played(paused); }

private:
    void updatefigures(const world& w, std::int64_t now) {
        figures_.particles = w.lastpoint + 1;
        figures_.paused = paused_;
        if (now - lastfigures_ < figuresevery) return;
        lastfigures_ = now;
        // The frames presented over the last second, from the first of them
        // to the last: a count of the second itself says 61 as often as 60.
        figures_.fps = 0;
        if (presented_.size() >= 2 && presented_.back() > presented_.front())
            figures_.fps = static_cast<double>(presented_.size() - 1) * second /
                           static_cast<double>(presented_.back() - presented_.front());
        figures_.searchpath = searchpath(w);
        if (timer_.frames == 0) return;  // paused: the last figures stay
        const auto ms = [this](phase p) {
            return static_cast<double>(timer_.sums[static_cast<int>(p)]) / static_cast<double>(timer_.frames) / 1e6;
        };
        figures_.pourms = ms(phase::pour);
        figures_.integratems = ms(phase::integrate);
        figures_.searchms = ms(phase::search);
        figures_.reportms = ms(phase::report);
        figures_.relaxms = ms(phase::relax);
        figures_.stepms = figures_.integratems + figures_.searchms + figures_.reportms + figures_.relaxms;
        for (std::int64_t& s : timer_.sums) s = 0;
        timer_.frames = 0;
    }

    platform::window& win_;
    reportconsole report_;
    phasetimer timer_;
    panel panel_;
    fluidmouse mouse_;
    int closes_;  // close requests before the panel opened
    bool paused_ = false;
    std::int64_t steps_ = 0;  // paused frames still to run as steps
    panelrequests asked_;
    panelfigures figures_;
    std::deque<std::int64_t> presented_;  // the last second's presentations, ns
    std::int64_t lastframe_ = 0;
    std::int64_t lastfigures_ = 0;
};

}  // namespace

std::unique_ptr<panelmode> openpanel(platform::window& win, platform::console& out, int threads) {
    return std::make_unique<imguipanel>(win, out, threads);
}

}  // namespace fluid::app

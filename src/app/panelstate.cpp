#include "app/panelstate.h"

#include "platform/system.h"
#include "sim/scene.h"

namespace fluid::app {

namespace {

constexpr std::int64_t second = 1000000000;  // ns
// The figures change four times a second: means over a quarter of a second
// are steady enough to read, and the panel's pixels can be kept in between.
constexpr std::int64_t figuresevery = second / 4;

}  // namespace

void reportconsole::printline(const std::string& text) {
    to_.printline(text);
    lines.push_back(text);
}

void phasetimer::begin(phase p) {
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

bool panelcontrols::apply(platform::input& keys, const panelrequests& asked, world& w, platform::random& rng,
                          script::recordinput* recording) {
    if (keys.keyhit(platform::key_r) + (asked.restart ? 1 : 0) > 0) {
        restart(w, rng);
        if (recording) recording->control(script::op::restart);
    }
    for (int n = keys.keyhit(platform::key_p) + (asked.pause ? 1 : 0); n > 0; --n) {
        paused_ = !paused_;
        steps_ = 0;
        if (recording) recording->control(paused_ ? script::op::pause : script::op::resume);
    }
    // N and the Step button do nothing while the fluid runs; presses while
    // paused are run one a frame.
    const int steps = keys.keyhit(platform::key_n) + (asked.step ? 1 : 0);
    if (!paused_) return true;
    steps_ += steps;
    if (steps_ == 0) return false;
    --steps_;
    if (recording) recording->control(script::op::step);
    return true;
}

void panelcontrols::played(platform::input& keys, bool paused) {
    paused_ = paused;
    steps_ = 0;
    keys.keyhit(platform::key_p);
    keys.keyhit(platform::key_n);
    keys.keyhit(platform::key_r);
}

panelmeter::panelmeter() : last_(platform::precisens()) {}

void panelmeter::presented(std::int64_t ns) {
    presented_.push_back(ns);
    while (ns - presented_.front() >= second) presented_.pop_front();
}

void panelmeter::update(panelfigures& f, const world& w, const stepcontext& ctx, bool paused, std::int64_t now) {
    f.particles = w.lastpoint + 1;
    f.paused = paused;
    if (now - last_ < figuresevery) return;
    last_ = now;
    // The frames presented over the last second, from the first of them to
    // the last: a count of the second itself says 61 as often as 60.
    f.fps = 0;
    if (presented_.size() >= 2 && presented_.back() > presented_.front())
        f.fps = static_cast<double>(presented_.size() - 1) * second /
                static_cast<double>(presented_.back() - presented_.front());
    f.searchpath = searchpath(ctx);
    if (timer.frames == 0) return;  // paused: the last figures stay
    const auto ms = [this](phase p) {
        return static_cast<double>(timer.sums[static_cast<int>(p)]) / static_cast<double>(timer.frames) / 1e6;
    };
    f.pourms = ms(phase::pour);
    f.integratems = ms(phase::integrate);
    f.searchms = ms(phase::search);
    f.reportms = ms(phase::report);
    f.relaxms = ms(phase::relax);
    f.stepms = f.integratems + f.searchms + f.reportms + f.relaxms;
    for (std::int64_t& s : timer.sums) s = 0;
    timer.frames = 0;
}

}  // namespace fluid::app

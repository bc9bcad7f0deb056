#include "app/panelstate.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "script/scenes.h"
#include "sim/scene.h"

namespace fluid::app {

void applychange(world& w, const panelchange& c, script::recordinput* recording) {
    const parameters wanted = changedparameters(w.params, c);
    for (const script::command& line : script::setcommands(w.params, wanted)) {
        script::applyset(line, w.params);
        if (recording != nullptr) recording->setting(line);
    }
}

void restartbox(world& w, random& rng, script::recordinput* recording) {
    restart(w, rng);
    if (recording == nullptr) return;
    recording->control(script::op::restart);
    std::vector<script::command> box = script::boxlines(w);
    script::command start;
    start.what = script::op::start;
    box.push_back(start);
    recording->startover(box);
}

void switchscene(std::size_t index, world& w, random& rng, script::recordinput* recording) {
    if (index >= script::builtinscenecount) return;
    std::vector<script::command> lines;
    std::string why;
    // The scenes are the program's own, checked by its tests.
    if (!script::scenecommands(script::builtinscenes[index], lines, why)) return;
    reset(w, rng);
    script::carryout(lines, w, rng);
    if (recording == nullptr) return;
    script::command c;
    c.what = script::op::reset;
    recording->line(c);
    recording->startover({});
    for (const script::command& line : lines) recording->line(line);
}

namespace {

// The start's own scene, where [ and ] go on from when no scene was chosen.
std::size_t startindex() {
    const script::scenedef* s = script::findscene("start");
    return s == nullptr ? 0 : static_cast<std::size_t>(s - script::builtinscenes);
}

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

// A frame that cannot be written stops the export with a message; the
// window goes on.
void panelcontrols::exportframe(const world& w) {
    std::string why;
    if (!exports_ || exports_->frame(w, frames_, why)) return;
    std::fprintf(stderr, "fluid2d: %s (the export stops)\n", why.c_str());
    exports_.reset();
}

void panelcontrols::toggleexport(script::recordinput* recording) {
    script::command c;
    if (exports_) {
        std::string why;
        if (!exports_->finish(why)) std::fprintf(stderr, "fluid2d: %s\n", why.c_str());
        exports_.reset();
        c.what = script::op::exportoff;
    } else {
        int error = 0;
        if (!platform::makefolder(exportfolder, error)) {
            std::fprintf(stderr, "fluid2d: cannot export to %s: %s\n", exportfolder, std::strerror(error));
            return;
        }
        exports_.emplace(script::exporter::format::vtk, exportfolder, 1, frames_);
        c.what = script::op::exportvtk;
        c.path = exportfolder;
    }
    if (recording) recording->control(c);
}

panelcontrols::panelcontrols() : scene_(startindex()) {}

void panelcontrols::choosescene(input& keys, const panelrequests& asked, world& w, random& rng,
                                script::recordinput* recording) {
    const std::size_t n = script::builtinscenecount;
    const int back = keys.keyhit(key_leftbracket), on = keys.keyhit(key_rightbracket);
    std::size_t chosen = scene_;
    bool switching = false;
    if (asked.pickscene >= 0 && static_cast<std::size_t>(asked.pickscene) < n) {
        chosen = static_cast<std::size_t>(asked.pickscene);
        switching = true;
    }
    // Presses within one frame add up; only the scene they come to is made.
    const int by = on - back;
    if (by != 0) {
        const long long m = static_cast<long long>(n);
        chosen = static_cast<std::size_t>(((static_cast<long long>(chosen) + by) % m + m) % m);
        switching = true;
    }
    if (!switching) return;
    scene_ = chosen;
    switchscene(chosen, w, rng, recording);
}

bool panelcontrols::apply(input& keys, const panelrequests& asked, world& w, random& rng,
                          script::recordinput* recording) {
    // The frame just run, for an export under way (a played script writes
    // it after the frame; nothing changes in between).
    if (frames_ > 0) exportframe(w);
    if (asked.exporting) toggleexport(recording);
    ++frames_;
    const auto control = [&](script::op o) {
        script::apply(o, frame_, w, rng);
        if (recording) recording->control(o);
    };
    // Presses of R within one frame restart once.
    if (keys.keyhit(key_r) + (asked.restart ? 1 : 0) > 0) restartbox(w, rng, recording);
    for (int n = keys.keyhit(key_p) + (asked.pause ? 1 : 0); n > 0; --n)
        control(frame_.paused() ? script::op::resume : script::op::pause);
    // The presses of N while paused are run one a frame; the recording has a
    // step where one runs.
    for (int n = keys.keyhit(key_n) + (asked.step ? 1 : 0); n > 0; --n) frame_.step();
    for (int n = keys.keyhit(key_v); n > 0; --n) showview(nextview(view_), recording);
    if (asked.pickview >= 0 && asked.pickview < viewcount) showview(static_cast<view>(asked.pickview), recording);
    const bool stepping = frame_.paused();
    const bool works = frame_.take();
    if (stepping && works && recording) recording->control(script::op::step);
    return works;
}

void panelcontrols::showview(view v, script::recordinput* recording) {
    if (v == view_) return;
    view_ = v;
    if (recording) recording->showview(v);
}

void panelcontrols::played(input& keys, bool paused) {
    frame_ = script::framestate(paused);
    keys.keyhit(key_leftbracket);
    keys.keyhit(key_rightbracket);
    keys.keyhit(key_v);
    keys.keyhit(key_p);
    keys.keyhit(key_n);
    keys.keyhit(key_r);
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
    for (int p = 0; p < phasecount; ++p)
        f.ms[p] = static_cast<double>(timer.sums[p]) / static_cast<double>(timer.frames) / 1e6;
    for (std::int64_t& s : timer.sums) s = 0;
    timer.frames = 0;
}

}  // namespace fluid::app

// The window's views, with OpenGL or WebGL alike: the squares as drawfluid
// draws them, every other view drawn in memory and shown as a texture
// (draw.cpp, draw_webgl.cpp).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "render/draw.h"

namespace fluid {

namespace {

// With FLUID2D_FRAMETIMES set, the window's frame budget on stderr once a
// second (60 frames): the mean wall milliseconds a frame of the work between
// two presentations (input and the step), of the drawing, and of the
// presentation (the pacer's sleep and the swap, which waits for the
// renderer). For measuring; nothing is printed without it.
class frametimes {
public:
    frametimes() : on_(std::getenv("FLUID2D_FRAMETIMES") != nullptr) {}
    bool on() const { return on_; }
    static double now() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void add(double drawn, double drew, double shown) {
        if (last_ > 0) {
            work_ += drawn - last_;
            draw_ += drew - drawn;
            present_ += shown - drew;
            if (++frames_ == 60) {
                std::fprintf(stderr, "frame: work %.2f ms, drawing %.2f ms, presenting %.2f ms\n", work_ / frames_,
                             draw_ / frames_, present_ / frames_);
                work_ = draw_ = present_ = 0;
                frames_ = 0;
            }
        }
        last_ = shown;
    }

private:
    bool on_;
    double last_ = 0, work_ = 0, draw_ = 0, present_ = 0;
    int frames_ = 0;
};

}  // namespace

void viewframe::draw(const world& w, const platform::window& win, const cover& hidden) {
    if (shown == view::squares) {
        drawfluid(w, win, hidden);
        return;
    }
    drawview(w, shown, extras, frame_);
    show();
}

void viewframe::present(const world& w, platform::window& win) {
    static frametimes times;
    if (!times.on()) {
        draw(w, win);
        win.present();
        return;
    }
    const double drawn = frametimes::now();
    draw(w, win);
    const double drew = frametimes::now();
    win.present();
    times.add(drawn, drew, frametimes::now());
}

void viewframe::read(const world& w, picture& to) {
    if (shown == view::squares) {
        readframe(w, to);
        return;
    }
    drawview(w, shown, extras, frame_);
    show();
    readbuffer(to);
}

}  // namespace fluid

// The window's views, with OpenGL or WebGL alike: the squares as drawfluid
// draws them, every other view drawn in memory and shown as a texture
// (draw.cpp, draw_webgl.cpp).
#include "render/draw.h"

namespace fluid {

void viewframe::draw(const world& w, const platform::window& win, const cover& hidden) {
    if (shown == view::squares) {
        drawfluid(w, win, hidden);
        return;
    }
    drawview(w, shown, extras, frame_);
    show();
}

void viewframe::present(const world& w, platform::window& win) {
    draw(w, win);
    win.present();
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

// One frame of the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"
#include "render/picture.h"
#include "render/cover.h"
#include "render/views.h"
#include "sim/world.h"

namespace fluid {

// Clears the window's back buffer and draws every live particle of `w` as a
// 5-pixel square in its colour, in index order so later particles cover
// earlier ones. The squares wholly inside `hidden` are left out: something
// opaque covers it afterwards.
void drawfluid(const world& w, const platform::window& win, const cover& hidden = {});

// The outline of a shape being drawn (a wall or disc dragged out), over
// the fluid, in the obstacles' grey lightened.
void drawoutline(const obstacle& o);

// A source's mark over the fluid (the window's panel shows the box's
// sources so): a small ring at (x, y) and, when it moves, a line to
// (tox, toy) along its velocity.
void drawsource(float x, float y, float tox, float toy);

// drawfluid, then presents the frame at its slot; with `dragged`, that shape
// being drawn over it.
int drawpoints(const world& w, platform::window& win, const obstacle* dragged = nullptr);

// Draws the frame as drawpoints does and reads it back from the window's back
// buffer instead of presenting it: the window's own pixels, for comparing
// with drawpicture.
void readframe(const world& w, picture& to);

// The back buffer's pixels into `to`, rows from the top.
void readbuffer(picture& to);

// A view of the fluid in the window. The squares are drawn as drawfluid
// draws them; every other view is drawn in memory (drawview) and shown as a
// texture, pixel for pixel.
class viewframe {
public:
    viewframe() = default;
    ~viewframe();
    viewframe(const viewframe&) = delete;
    viewframe& operator=(const viewframe&) = delete;

    view shown = view::squares;
    viewextras extras;

    // The back buffer cleared and the view drawn into it (the squares
    // inside `hidden` left out).
    void draw(const world& w, const platform::window& win, const cover& hidden = {});
    // draw, then the frame presented at its slot.
    void present(const world& w, platform::window& win);
    // The view drawn as draw does, at one framebuffer pixel a window pixel,
    // and read back from the back buffer instead of presented.
    void read(const world& w, picture& to);

private:
    void show();

    picture frame_;
    std::vector<std::uint32_t> texels_;  // the frame as the window's texture takes it
    unsigned texture_ = 0;  // OpenGL's name for the frame's texture; 0: none yet
    unsigned program_ = 0;  // WebGL's: the shader that shows it
};

}  // namespace fluid

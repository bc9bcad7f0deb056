// One frame of the picture.
#pragma once

#include "platform/window.h"
#include "render/picture.h"
#include "render/cover.h"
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

// drawfluid, then presents the frame at its slot; with `dragged`, that shape
// being drawn over it.
int drawpoints(const world& w, platform::window& win, const obstacle* dragged = nullptr);

// Draws the frame as drawpoints does and reads it back from the window's back
// buffer instead of presenting it: the window's own pixels, for comparing
// with drawpicture.
void readframe(const world& w, picture& to);

}  // namespace fluid

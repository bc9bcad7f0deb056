// The frame drawn with WebGL 1 (OpenGL ES 2), in a browser: the squares as
// points of a shader the window set up (window_browser.cpp), on the pixels
// and in the colours the pictures give them. Each point goes to the centre
// of the 5 x 5 pixels its square covers (picture.h's squareat), so no edge
// of it falls on a pixel's centre and no browser's rules for such edges can
// move it.
#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "render/colour.h"
#include "render/draw.h"
#include "render/obstacles.h"
#include "render/picture.h"

namespace fluid {

namespace {

// What the window's shader takes per particle: the centre in window pixels
// (rows from the bottom) and the colour, 12 bytes.
struct vertex {
    float x, y;
    std::uint8_t rgba[4];
};
static_assert(sizeof(vertex) == 12, "the window's attribute layout");

// The obstacles' pixels as points of one pixel at their centres (rows from
// the bottom), in the obstacles' grey, and those of a shape being dragged
// out lighter, drawn before the particles.
void obstaclevertices(const world& w, const obstacle* dragged, std::vector<vertex>& to) {
    if (w.obstacles.empty() && dragged == nullptr) return;
    thread_local obstaclepixels shapes;
    const std::uint8_t grey = colourbyte(obstaclecolour.red), light = colourbyte(obstaclecolour.red * 2);
    auto add = [&to](std::int32_t at, std::uint8_t c) {
        const float col = static_cast<float>(at % picture::width), row = static_cast<float>(at / picture::width);
        to.push_back(vertex{col + 0.5f, static_cast<float>(picture::height - 1) - row + 0.5f, {c, c, c, 255}});
    };
    if (!w.obstacles.empty())
        for (const std::int32_t at : shapes.of(w.obstacles)) add(at, grey);
    if (dragged != nullptr) {
        std::vector<std::int32_t> pixels;
        shapepixels(*dragged, pixels);
        for (const std::int32_t at : pixels) add(at, light);
    }
}

}  // namespace

int drawpoints(const world& w, platform::window& win, const obstacle* dragged) {
    std::vector<vertex> shapes;
    obstaclevertices(w, dragged, shapes);
    std::vector<vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(w.lastpoint + 1));
    const float half = pointsize / 2;
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        long column = 0, row = 0;
        if (!squareat(p, column, row)) continue;
        const colour c = pointcolour(p);
        vertices.push_back(vertex{static_cast<float>(column) + half, static_cast<float>(row) + half,
                                  {colourbyte(c.red), colourbyte(c.green), colourbyte(c.blue), 255}});
    }
    glClear(GL_COLOR_BUFFER_BIT);
    if (!shapes.empty()) {
        glVertexAttrib1f(2, 1.0f);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shapes.size() * sizeof(vertex)), shapes.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(shapes.size()));
    }
    glVertexAttrib1f(2, pointsize);
    // A new store each frame: the previous frame's may still be drawn from.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    // In index order, so later particles cover earlier ones.
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
    win.present();
    return 0;
}

}  // namespace fluid

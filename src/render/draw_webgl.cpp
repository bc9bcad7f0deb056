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

namespace {

// The squares of the particles over the obstacles, and `dragged` (a shape
// being drawn) lighter.
void drawsquares(const world& w, const obstacle* dragged = nullptr) {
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
}

// The frame drawn in memory, shown as a texture: each pixel takes the texel
// of its own position (gl_FragCoord, at the pixel's centre, rows from the
// bottom), so no interpolation or filtering moves a colour. Drawn as one
// triangle over the whole canvas, its corners in the points' attribute 0
// and in their layout.
constexpr const char* framevertexshader = R"(
attribute vec2 at;
void main() { gl_Position = vec4(at.x / 512.0 - 1.0, at.y / 384.0 - 1.0, 0.0, 1.0); }
)";
constexpr const char* framefragmentshader = R"(
precision highp float;
uniform sampler2D frame;
void main() { gl_FragColor = texture2D(frame, vec2(gl_FragCoord.x / 1024.0, 1.0 - gl_FragCoord.y / 768.0)); }
)";

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

int drawpoints(const world& w, platform::window& win, const obstacle* dragged) {
    drawsquares(w, dragged);
    win.present();
    return 0;
}

viewframe::~viewframe() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void viewframe::show() {
    static_assert(picture::width == 1024 && picture::height == 768, "the frame's shader divides by the canvas's size");
    GLint points = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &points);
    if (texture_ == 0) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, picture::width, picture::height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     frame_.rgb.data());
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, framevertexshader));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, framefragmentshader));
        glBindAttribLocation(program_, 0, "at");
        glLinkProgram(program_);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture::width, picture::height, GL_RGB, GL_UNSIGNED_BYTE,
                        frame_.rgb.data());
    }
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "frame"), 0);
    const vertex corners[3] = {{-1, -1, {0, 0, 0, 255}}, {3000, -1, {0, 0, 0, 255}}, {-1, 3000, {0, 0, 0, 255}}};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(static_cast<GLuint>(points));
}

void drawfluid(const world& w, const platform::window&, const cover&) { drawsquares(w); }

void readframe(const world& w, picture& to) {
    drawsquares(w);
    readbuffer(to);
}

void readbuffer(picture& to) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(picture::width) * picture::height * 4);
    glReadPixels(0, 0, picture::width, picture::height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int r = 0; r < picture::height; ++r)
        for (int c = 0; c < picture::width; ++c) {
            const std::uint8_t* from = rows.data() + (static_cast<std::size_t>(r) * picture::width + c) * 4;
            std::uint8_t* into = to.rgb.data() + (static_cast<std::size_t>(picture::height - 1 - r) * picture::width + c) * 3;
            into[0] = from[0];
            into[1] = from[1];
            into[2] = from[2];
        }
}

}  // namespace fluid

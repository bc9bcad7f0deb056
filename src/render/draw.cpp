#include "render/draw.h"

#include <cmath>
#include <cstring>

#include "platform/gl.h"
#include "render/colour.h"
#include "render/obstacles.h"
#include "render/picture.h"

namespace fluid {

namespace {

// How far a square's pixels reach from its centre, in window pixels, with
// room for rounding a rectangle to framebuffer pixels.
constexpr float squarereach = pointsize / 2 + 1.5f;

// The obstacles' pixels, each a point of one window pixel at its centre,
// under the particles. The window is the process's one GL context, and the
// pixels are kept from frame to frame while the shapes stay as they are.
void drawobstacles(const world& w, float pixelscale) {
    if (w.obstacles.empty()) return;
    static obstaclepixels shapes;
    static std::vector<float> centres;
    bool changed = false;
    const std::vector<std::int32_t>& pixels = shapes.of(w.obstacles, &changed);
    if (changed) {
        centres.clear();
        for (const std::int32_t at : pixels) {
            centres.push_back(static_cast<float>(at % picture::width) + 0.5f);
            centres.push_back(static_cast<float>(at / picture::width) + 0.5f);
        }
    }
    glPointSize(pixelscale);
    glColor3f(obstaclecolour.red, obstaclecolour.green, obstaclecolour.blue);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, centres.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(centres.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The frame into the back buffer: cleared, then every particle a point;
// `pixelscale` framebuffer pixels to a window pixel. A square wholly inside
// `hidden` is left out.
void drawparticles(const world& w, float pixelscale, const cover& hidden) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawobstacles(w, pixelscale);
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    glPointSize(pointsize * pixelscale);
    const bool covered = !hidden.empty();
    const float x0 = static_cast<float>(hidden.x0) + squarereach, x1 = static_cast<float>(hidden.x1) - squarereach;
    const float y0 = static_cast<float>(hidden.y0) + squarereach, y1 = static_cast<float>(hidden.y1) - squarereach;
    glBegin(GL_POINTS);
    const std::int32_t last = w.lastpoint;
    for (std::int32_t i = 0; i <= last; ++i) {
        const point& p = w.allpoints[i];
        if (covered && p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) continue;
        const colour c = pointcolour(p);
        glColor3f(c.red, c.green, c.blue);
        glVertex2f(p.x, p.y);
    }
    glEnd();
    glDisable(GL_POINT_SPRITE);
}
// The squares drawn in memory and copied into the back buffer, where that
// gives the very pixels OpenGL's points would: Mesa's software rasteriser,
// llvmpipe, whose point rule drawpicture follows to the pixel (the readback
// tests hold the window's points against it), at one framebuffer pixel a
// window pixel. There the points cost far more than the copy: at 40,000
// particles about 25 CPU ms a frame (9 ms of setting up and binning points
// on the drawing thread, the rest shading them on llvmpipe's threads)
// against about 9, of which 3 to 4 are the clear and the swap that any
// frame costs (docs/performance.md, "The window's drawing"). The pixels go to
// a texture of 32-bit BGRA texels, the window's own layout, which Mesa
// takes as a copy of memory, and the texture's framebuffer is blitted to the
// window's, pixel for pixel. Anywhere else (a GPU, whose points follow its
// own rule; a display of high density) the points are drawn as ever.
class copiedsquares {
public:
    // Whether the copy is the window's way of drawing the squares at
    // `pixelscale`; decided at the first frame, in the window's context.
    bool usable(float pixelscale) {
        if (!tried_) {
            tried_ = true;
            usable_ = setup();
        }
        return usable_ && pixelscale == 1.0f;
    }

    void draw(const world& w) {
        drawwindowpixels(w, shapes_, pixels_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture::width, picture::height, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        bind_(GL_READ_FRAMEBUFFER, framebuffer_);
        blit_(0, 0, picture::width, picture::height, 0, 0, picture::width, picture::height, GL_COLOR_BUFFER_BIT,
              GL_NEAREST);
        bind_(GL_READ_FRAMEBUFFER, 0);
    }

private:
    bool setup() {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (renderer == nullptr || std::strncmp(renderer, "llvmpipe", 8) != 0) return false;
        auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(platform::glfunction("glGenFramebuffers"));
        auto attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(platform::glfunction("glFramebufferTexture2D"));
        auto status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(platform::glfunction("glCheckFramebufferStatus"));
        bind_ = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(platform::glfunction("glBindFramebuffer"));
        blit_ = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(platform::glfunction("glBlitFramebuffer"));
        if (gen == nullptr || attach == nullptr || status == nullptr || bind_ == nullptr || blit_ == nullptr)
            return false;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture::width, picture::height, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        gen(1, &framebuffer_);
        bind_(GL_READ_FRAMEBUFFER, framebuffer_);
        attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = status(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        bind_(GL_READ_FRAMEBUFFER, 0);
        return complete;
    }

    bool tried_ = false, usable_ = false;
    GLuint texture_ = 0, framebuffer_ = 0;
    PFNGLBINDFRAMEBUFFERPROC bind_ = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_ = nullptr;
    obstaclepixels shapes_;
    std::vector<std::uint32_t> pixels_;  // the frame, rows from the bottom
};

// The window is the process's one GL context: one copy of its squares.
copiedsquares& copied() {
    static copiedsquares squares;
    return squares;
}

}  // namespace

void drawoutline(const obstacle& o) {
    // Half circles around each end, joined by the sides: a closed line.
    constexpr int arc = 24;
    const double pi = 3.14159265358979323846;
    const double dx = static_cast<double>(o.x1) - o.x0, dy = static_cast<double>(o.y1) - o.y0;
    const double a0 = (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx);
    glColor3f(obstaclecolour.red * 2, obstaclecolour.green * 2, obstaclecolour.blue * 2);
    glBegin(GL_LINE_LOOP);
    for (int end = 0; end < 2; ++end) {
        const double cx = end == 0 ? o.x1 : o.x0, cy = end == 0 ? o.y1 : o.y0;
        for (int i = 0; i <= arc; ++i) {
            const double a = a0 - pi / 2 + pi * (end + static_cast<double>(i) / arc);
            glVertex2f(static_cast<float>(cx + o.r * std::cos(a)), static_cast<float>(cy + o.r * std::sin(a)));
        }
    }
    glEnd();
}

void drawsource(float x, float y, float tox, float toy) {
    constexpr int arc = 16;
    constexpr double ring = 5;  // pixels
    const double pi = 3.14159265358979323846;
    // An orange that no view gives a particle, the colour map's ends
    // included, nor the obstacles.
    glColor3f(1.0f, 0.55f, 0.1f);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < arc; ++i) {
        const double a = 2 * pi * i / arc;
        glVertex2f(static_cast<float>(x + ring * std::cos(a)), static_cast<float>(y + ring * std::sin(a)));
    }
    glEnd();
    if (tox == x && toy == y) return;
    glBegin(GL_LINES);
    glVertex2f(x, y);
    glVertex2f(tox, toy);
    glEnd();
}

void drawfluid(const world& w, const platform::window& win, const cover& hidden) {
    if (copied().usable(win.pixelscale()))
        copied().draw(w);
    else
        drawparticles(w, win.pixelscale(), hidden);
}

int drawpoints(const world& w, platform::window& win, const obstacle* dragged) {
    drawfluid(w, win);
    if (dragged != nullptr) drawoutline(*dragged);
    win.present();
    return 0;
}

void readbuffer(picture& to) {
    glFinish();
    std::vector<std::uint8_t> rows(to.rgb.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture::width, picture::height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's rows go upwards from the bottom, the picture's down from the top.
    const std::size_t stride = static_cast<std::size_t>(picture::width) * 3;
    for (int r = 0; r < picture::height; ++r)
        std::memcpy(to.rgb.data() + static_cast<std::size_t>(picture::height - 1 - r) * stride,
                    rows.data() + static_cast<std::size_t>(r) * stride, stride);
}

// Window pixels one to one: the framebuffer the window's size, as on X and
// Windows (the readback is a test of the drawing there).
void readframe(const world& w, picture& to) {
    drawparticles(w, 1.0f, {});
    readbuffer(to);
}

viewframe::~viewframe() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
}

// The frame drawn in memory as a texture over the whole window, texel for
// pixel: sampled at the pixels' centres without filtering, each pixel takes
// its own texel where a framebuffer pixel is a window pixel. Where it is
// not (a display of high density), the nearest texel.
// The texels go over as 32-bit BGRA, the layout of the window's own pixels
// and of Mesa's textures on X and Windows, which a software renderer copies
// as memory; three-byte RGB it converts a texel at a time. Under llvmpipe
// at 5,000 particles that took the views from 6 to 9 CPU ms a frame more
// than the squares down to 5 to 6 (docs/performance.md, the views).
void viewframe::show() {
    texels_.resize(static_cast<std::size_t>(picture::width) * picture::height);
    const std::uint8_t* rgb = frame_.rgb.data();
    for (std::uint32_t& t : texels_) {
        t = 0xff000000u | static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
        rgb += 3;
    }
    if (texture_ == 0) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture::width, picture::height, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, texels_.data());
    } else {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture::width, picture::height, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, texels_.data());
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The picture's first row is the window's top, where the projection
    // puts y = 0.
    const float right = picture::width, bottom = picture::height;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(right, 0);
    glTexCoord2f(1, 1);
    glVertex2f(right, bottom);
    glTexCoord2f(0, 1);
    glVertex2f(0, bottom);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace fluid

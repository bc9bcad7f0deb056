// The panel of fluid2d --panel: a small window drawn with Dear ImGui over the
// top-right corner of the fluid, showing a panelview: the figures, a row of
// buttons, the last report and the controls. It only shows and asks: what
// its buttons ask for is carried out by the frame loop, like the keys.
#pragma once

#include <memory>
#include <string>

#include "render/cover.h"
#include "render/panelview.h"

namespace fluid {

// The pointer as the window's input has it, for the panel's buttons.
struct panelpointer {
    int x = 0, y = 0;        // window pixels from the top-left corner
    bool down[3] = {};       // left, right, middle held
    int presses[3] = {};     // presses since the last frame: a click shorter than a frame counts
    double seconds = 0;      // since the last frame
};

class panel {
public:
    // Needs the window's OpenGL context current; `pixelscale` framebuffer
    // pixels to a window pixel.
    explicit panel(float pixelscale);
    ~panel();
    panel(const panel&) = delete;
    panel& operator=(const panel&) = delete;

    bool visible = true;

    // A frame of the panel comes in two calls. First, before the fluid is
    // drawn: when nothing the panel shows has changed and the pointer is
    // not on it, its kept pixels will cover the fluid this frame, and their
    // rectangle is returned, so that the fluid under it need not be drawn;
    // otherwise the rectangle is empty.
    cover keep(const panelview& v, const panelpointer& p);
    // Then, after the fluid: the panel's kept pixels, or the panel drawn
    // anew. Returns the buttons pressed, a bit each in the view's order.
    unsigned draw(const panelview& v, const panelpointer& p);

    // The sliders' and presets' change in the last draw.
    const panelchange& changed() const { return change_; }

    // Whether a press at (x, y), in window pixels, is the panel's: the panel
    // is shown and the point lies in its rectangle as last drawn.
    bool claims(int x, int y) const;

    // The centre of the first button as last drawn, in window pixels (for
    // the tests, which click it).
    int pausex() const { return pausex_; }
    // The tool pressed in the frame just drawn (its index in the view's
    // row), or -1.
    int toolchosen() const { return toolchosen_; }
    int pausey() const { return pausey_; }

    // The view picked in the view menu in the frame last drawn, or -1.
    int pickedview() const { return picked_; }
    // The centre of view `i`'s item in the menu as last drawn (for the
    // tests).
    int viewx(int i) const { return viewat_[i][0]; }
    int viewy(int i) const { return viewat_[i][1]; }

private:
    class pixelstore;

    unsigned build(const panelview& v, const panelpointer& p);
    void buildviewmenu(const panelview& v);
    void buildlegend(const panelview& v);
    void clearbehind() const;
    int fb(int windowpixels) const;  // framebuffer pixels

    float scale_;
    // The panel's rectangle in window pixels, whole pixels around it.
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    int pausex_ = 0, pausey_ = 0;
    int picked_ = -1;
    int viewat_[8][2] = {};
    panelchange change_;
    int toolchosen_ = -1;
    // The panel's last pixels, copied over each frame while nothing it
    // shows changes.
    std::unique_ptr<pixelstore> store_;
    bool kept_ = false;
    bool putnow_ = false;  // this frame copies them
    bool pointerwasin_ = false;
    std::string shown_;  // the text the kept pixels show
    std::string now_;    // the text this frame shows
};

}  // namespace fluid

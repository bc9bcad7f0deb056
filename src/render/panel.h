// The panel of fluid2d --panel: a small window drawn with Dear ImGui over the
// top-right corner of the fluid, showing a panelview: the figures, a row of
// buttons, the last report and the controls. It only shows and asks: what
// its buttons ask for is carried out by the frame loop, like the keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/cover.h"
#include "render/panelview.h"

namespace fluid {

// The pointer as the window's input has it, for the panel's buttons, and
// the keyboard for its text field.
struct panelpointer {
    int x = 0, y = 0;        // window pixels from the top-left corner
    bool down[3] = {};       // left, right, middle held
    int presses[3] = {};     // presses since the last frame: a click shorter than a frame counts
    double seconds = 0;      // since the last frame
    std::vector<unsigned> typed;  // characters typed since the last frame
    // By virtual-key code: the editing keys (editkeys) held or pressed since
    // the last frame, Ctrl and Shift.
    bool keys[256] = {};
};

// The keys the text field takes, by virtual-key code: Backspace, Delete,
// the arrows left and right, Home, End, Enter, Escape, Tab.
inline constexpr int editkeys[] = {0x08, 0x2E, 0x25, 0x27, 0x24, 0x23, 0x0D, 0x1B, 0x09};
inline constexpr int ctrlkeys[] = {0xA2, 0xA3}, shiftkeys[] = {0xA0, 0xA1};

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
    // The scene picked in the scene menu in the frame last drawn, or -1.
    int pickedscene() const { return pickedscene_; }
    // The Save field: its text when it changed in the frame last drawn
    // (null otherwise), whether Enter was pressed in it, and whether it has
    // the keyboard (then the keys are its, not the fluid's).
    const std::string* renamed() const { return renamed_ ? &field_ : nullptr; }
    bool submitted() const { return submitted_; }
    bool typing() const { return typing_; }
    // The centre of view `i`'s item in the menu as last drawn (for the
    // tests).
    int viewx(int i) const { return viewat_[i][0]; }
    int viewy(int i) const { return viewat_[i][1]; }

private:
    class pixelstore;

    unsigned build(const panelview& v, const panelpointer& p);
    void buildviewmenu(const panelview& v);
    void buildscenemenu(const panelview& v);
    void buildsavefield(const panelview& v, const panelpointer& p);
    void buildlegend(const panelview& v);
    void clearbehind() const;
    int fb(int windowpixels) const;  // framebuffer pixels

    float scale_;
    // The panel's rectangle in window pixels, whole pixels around it.
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    int pausex_ = 0, pausey_ = 0;
    int picked_ = -1;
    int pickedscene_ = -1;
    std::string field_;  // the Save field's text as edited
    bool renamed_ = false, submitted_ = false, typing_ = false;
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

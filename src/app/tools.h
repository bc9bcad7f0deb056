// The panels' tools: what the left button does over the fluid. Pour pours
// as A does, pull/swirl is the window's own (left pulls, right swirls), and
// wall, disc and erase shape the box's obstacles: a wall dragged from where
// the button went down to where it comes up, a disc dragged out from its
// centre, and erase takes away every shape the pointer touches while the
// button is down. The source tool places a source (sim/emitters.h): pressed
// at its place, dragged out for its velocity, made when let go; erase stops
// the sources under the pointer too. The right button swirls whatever the
// tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "script/commands.h"
#include "sim/input.h"
#include "sim/world.h"

namespace fluid::app {

enum class tool { pour, pullswirl, wall, disc, erase, source };

// A tool of both panels: on the page the button tool-ID, in the window the
// same labelled.
struct toolrow {
    tool which;
    const char* id;
    const char* label;
};
const toolrow* toolrows();
inline constexpr std::size_t toolcount = 6;

// Pixels: a drawn wall's thickness, and the least disc and wall the tools
// make (a click with no drag makes nothing).
inline constexpr float toolthickness = 8.0f;
inline constexpr float toolleast = 2.0f;

// The source tool: a drag of `sourcedrag` pixels is a velocity of one pixel
// per step (a drag across a fifth of the window is the fastest a source
// may be, emitspeedmax), and its particles a frame: a thin jet that a
// user sees grow without flooding the box.
inline constexpr float sourcedrag = 10.0f;
inline constexpr std::int32_t sourcerate = 3;


class toolstate {
public:
    tool current = tool::pullswirl;

    // One frame's look at the left button as the fluid has it (held, at
    // the pointer's window pixel): the line to carry out before the frame,
    // if any.
    std::optional<script::command> frame(bool leftdown, int x, int y, const world& w);
    // The shape being dragged out, as it would be made now.
    std::optional<obstacle> dragged() const;
    // The source being dragged out, as it would be made now.
    std::optional<emitter> draggedsource() const;

    // Whether the fluid sees the left button (pull/swirl) and whether it
    // pours while the left is held (pour).
    bool pulls() const { return current == tool::pullswirl; }
    bool pours() const { return current == tool::pour; }

private:
    std::optional<script::command> made() const;

    bool down_ = false;
    float x0_ = 0, y0_ = 0, x_ = 0, y_ = 0;
};

// The fluid's view of an input with the tools in force: the left button is
// its pull only with pull/swirl chosen; with pour the left button held is A
// held; with the others the fluid does not see it.
class toolinput final : public input {
public:
    toolinput(input& from, const toolstate& t) : from_(from), tools_(t) {}
    int keyhit(int key) override { return from_.keyhit(key); }
    int keydown(int key) override {
        const int down = from_.keydown(key);
        if (key == key_a && down == 0 && tools_.pours() && from_.buttondown(button_left) != 0) return 1;
        return down;
    }
    int buttondown(int button) override {
        if (button == button_left && !tools_.pulls()) return 0;
        return from_.buttondown(button);
    }
    int pointerx() override { return from_.pointerx(); }
    int pointery() override { return from_.pointery(); }

private:
    input& from_;
    const toolstate& tools_;
};

// The tool of the page's button `id` ("tool-" and the row's id), or null.
const toolrow* toolofbutton(const std::string& id);

// A line of the tools carried out on `w`: a shape, an erase, a source or
// the stop of one.
void applytool(const script::command& c, world& w);

// A source's velocity text as the window shows it while it is dragged.
std::string sourcetext(const emitter& e);

}  // namespace fluid::app

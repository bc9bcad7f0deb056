// The polled-input service of the window: tables of keys, buttons and the
// pointer, filled from window events and read by the queries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "sim/input.h"

namespace fluid::platform {

class eventinput final : public input {
public:
    // `pump` delivers the window's pending events, which come back through
    // the event methods below.
    using pumpfn = void (*)(void* context);

    eventinput(clock& c, pumpfn pump, void* context);

    int keyhit(int key) override;
    int keydown(int key) override;
    int buttondown(int button) override;
    int pointerx() override;
    int pointery() override;

    // Events, by virtual-key code and button number. Codes out of range are
    // ignored. A press of a key that is already down is a repeat.
    void keypressed(int key);
    void keyreleased(int key);
    void buttonpressed(int button);
    void buttonreleased(int button);
    void pointermoved(double x, double y);
    // Losing or regaining the focus: every key and button is forgotten.
    void focuschanged();

    // Presses of mouse button `button` since the previous call; clears the
    // count. A click shorter than a frame is down in no frame's tables, but
    // counts here: the panel's buttons take it.
    int buttonpresses(int button);

    // Presses of `key` made while Ctrl (either) was held, since the previous
    // call; clears the count. keyhit counts them too.
    int ctrlhit(int key);

    // A character typed (a Unicode code point), for the panel's text field;
    // and those typed since the previous call, in their order (at most
    // typedmost a call: more is no one's typing).
    void typed(unsigned codepoint);
    std::vector<unsigned> taketyped();
    static constexpr std::size_t typedmost = 64;

    static constexpr int keycount = 256;
    static constexpr int buttoncount = 8;

private:
    // Takes in pending events when the clock has moved since the last time,
    // so at most once per millisecond. The step asks for the pointer once per
    // particle while a button is held; polling the window system on every one
    // of those queries would take the whole frame, and nothing a person does
    // changes that fast.
    void takeevents();

    clock& clock_;
    pumpfn pump_;
    void* context_;
    bool pumped_ = false;
    std::uint32_t lastpump_ = 0;

    std::array<std::uint8_t, keycount> down_{};
    std::array<int, keycount> hits_{};
    std::array<int, keycount> ctrlhits_{};
    std::array<std::uint8_t, buttoncount> buttons_{};
    std::array<int, buttoncount> presses_{};
    int px_ = 0, py_ = 0;
    std::vector<unsigned> typed_;
};

}  // namespace fluid::platform

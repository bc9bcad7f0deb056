// The polled-input service as the simulation and the frame loop see it.
// The window layer (platform) and the scripted input (script) each
// implement it.
#pragma once

namespace fluid {

// Keys are named by their Windows virtual-key codes; the controls are
// documented in those terms, and both input layers translate to them.
constexpr int key_escape = 27;
constexpr int key_space = 32;
constexpr int key_a = 65;
// The panel's keys (fluid2d --panel): step, pause, restart, hide or show.
constexpr int key_n = 78;
constexpr int key_p = 80;
constexpr int key_r = 82;
constexpr int key_v = 86;  // the next view
constexpr int key_f1 = 0x70;
// The scene before and after (VK_OEM_4 and VK_OEM_6: [ and ] on a US
// keyboard); S with Ctrl saves the session.
constexpr int key_leftbracket = 0xDB;
constexpr int key_rightbracket = 0xDD;
constexpr int key_s = 83;

constexpr int button_left = 1;
constexpr int button_right = 2;
constexpr int button_middle = 3;

class input {
public:
    virtual ~input() = default;
    // Presses of `key` since the previous keyhit(key); clears the count.
    // Auto-repeat never counts.
    virtual int keyhit(int key) = 0;
    // 1 while `key` is held, else 0.
    virtual int keydown(int key) = 0;
    // 1 while mouse button `button` (1 left, 2 right, 3 middle) is held.
    virtual int buttondown(int button) = 0;
    // Pointer position in whole client pixels from the top-left corner.
    virtual int pointerx() = 0;
    virtual int pointery() = 0;
};

}  // namespace fluid

// The headless twin of the window's input service: the state is set by the
// caller (the replay runner, a test) instead of by window events.
#pragma once

#include "platform/input.h"

namespace fluid::platform {

class scriptedinput final : public input {
public:
    int keyhit(int key) override {
        int& count = hitslot(key);
        const int n = count;
        count = 0;
        return n;
    }
    int keydown(int key) override { return key == key_a ? adown : 0; }
    int buttondown(int button) override {
        if (button == button_left) return leftdown;
        if (button == button_right) return rightdown;
        return 0;
    }
    int pointerx() override { return px; }
    int pointery() override { return py; }

    void hit(int key) { ++hitslot(key); }

    int px = 0, py = 0;
    int adown = 0, leftdown = 0, rightdown = 0;
    int spacehits = 0, escapehits = 0;

private:
    int otherhits_ = 0;  // keys with no script command are never pressed
    int& hitslot(int key) {
        if (key == key_space) return spacehits;
        if (key == key_escape) return escapehits;
        otherhits_ = 0;
        return otherhits_;
    }
};

}  // namespace fluid::platform

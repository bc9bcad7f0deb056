// The scripted input: the twin of the window's input service whose state is
// set by the caller (a script's player, a test) instead of by window events.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/input.h"

namespace fluid::script {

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
    int pointerx() override {
        reading();
        return px;
    }
    int pointery() override {
        reading();
        return py;
    }

    void hit(int key) { ++hitslot(key); }

    // Moves the pointer to (x, y) from the `at`-th pointer reading of the next
    // frame on (each coordinate asked for is one reading, counted from 1), as
    // when the pointer moves while a frame runs. Moves are given in the order
    // of their readings.
    void moveat(int at, int x, int y) { moves_.push_back(move{at, x, y}); }
    // The frame is over: moves it did not reach take effect now, and the
    // next frame counts its readings from 1 again.
    void endframe() {
        for (; nextmove_ < moves_.size(); ++nextmove_) place(moves_[nextmove_]);
        moves_.clear();
        nextmove_ = 0;
        readings_ = 0;
    }

    // Nothing waits for the next frame: no hit to count, no move to come.
    // A script that ends so leaves its input in these figures alone.
    bool settled() const { return spacehits == 0 && escapehits == 0 && moves_.empty(); }

    int px = 0, py = 0;
    int adown = 0, leftdown = 0, rightdown = 0;
    int spacehits = 0, escapehits = 0;

private:
    struct move {
        int at, x, y;
    };
    void place(const move& m) {
        px = m.x;
        py = m.y;
    }
    void reading() {
        ++readings_;
        while (nextmove_ < moves_.size() && moves_[nextmove_].at <= readings_) place(moves_[nextmove_++]);
    }

    std::vector<move> moves_;
    std::size_t nextmove_ = 0;
    long long readings_ = 0;
    int otherhits_ = 0;  // keys with no script command are never pressed
    int& hitslot(int key) {
        if (key == key_space) return spacehits;
        if (key == key_escape) return escapehits;
        otherhits_ = 0;
        return otherhits_;
    }
};

}  // namespace fluid::script

// Frame pacing on the millisecond clock: at most `rate` frames per second,
// in whole-millisecond slots that add up to exactly one second per `rate`
// frames (16, 17, 17, 16, ... at 60).
//
// Two ways to keep the schedule: wait() sleeps to the end of each slot (the
// desktop, where the program's own loop shows a frame when it likes); due()
// answers, once per frame the display shows, whether that frame takes the
// next slot (a browser, which calls the program at every refresh of the
// display, whatever its rate, and cannot be made to sleep).
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace fluid::platform {

class pacer {
public:
    // The schedule starts at the clock's reading now.
    pacer(clock& c, int rate);

    // Waits for the end of the next frame's slot. A frame that is late (or
    // exactly on time) does not wait, and the schedule starts again from the
    // present rather than hurrying the following frames to catch up.
    void wait();

    // Whether the display's frame now beginning takes a step: true at most
    // once per call, so at most one step per displayed frame.
    //  - A display faster than `rate` (120, 144 Hz) gets a step on some of
    //    its frames, `rate` of them a second on average: the schedule's
    //    slots, not the display, set the pace.
    //  - A frame up to `early` ms before its slot ends takes it: a 60 Hz
    //    display's frames come about 16.7 ms apart with some jitter, and
    //    one a little early must not wait for the next (that would halve
    //    the rate for a frame).
    //  - A display slower than `rate`, or steps slower than a slot, get a
    //    step every frame: the fluid slows down.
    //  - After a pause (a hidden tab gets no frames; a long stall) the
    //    schedule starts again from the present: no run of catch-up steps.
    bool due();

    // How early a frame may be and still take its slot: a quarter of one.
    int early() const { return 1000 / (4 * rate_); }

    std::uint32_t deadline() const { return deadline_; }

private:
    std::uint32_t nextslot();

    clock& clock_;
    int rate_;
    int slot_ = 0;  // position in the cycle of `rate_` slots
    std::uint32_t deadline_;
};

}  // namespace fluid::platform

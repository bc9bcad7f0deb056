// Frame pacing on the millisecond clock: at most `rate` frames per second,
// in whole-millisecond slots that add up to exactly one second per `rate`
// frames (16, 17, 17, 16, ... at 60).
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

    std::uint32_t deadline() const { return deadline_; }

private:
    std::uint32_t nextslot();

    clock& clock_;
    int rate_;
    int slot_ = 0;  // position in the cycle of `rate_` slots
    std::uint32_t deadline_;
};

}  // namespace fluid::platform

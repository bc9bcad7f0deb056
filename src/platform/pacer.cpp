#include "platform/pacer.h"

namespace fluid::platform {

pacer::pacer(clock& c, int rate) : clock_(c), rate_(rate > 0 ? rate : 1), deadline_(c.now()) {}

// Slot n ends at floor((n + 1) * 1000 / rate) ms into the cycle, which hands
// out the leftover milliseconds one at a time, evenly spread.
std::uint32_t pacer::nextslot() {
    const int n = slot_;
    slot_ = (slot_ + 1) % rate_;
    return static_cast<std::uint32_t>((n + 1) * 1000 / rate_ - n * 1000 / rate_);
}

void pacer::wait() {
    deadline_ += nextslot();
    const std::uint32_t now = clock_.now();
    const std::int32_t ahead = msbetween(now, deadline_);
    if (ahead > 0)
        clock_.sleep(static_cast<std::uint32_t>(ahead));
    else
        deadline_ = now;
}

}  // namespace fluid::platform

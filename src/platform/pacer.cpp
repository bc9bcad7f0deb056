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

// deadline_ is when the next step is due. Taking a step moves it on by one
// slot, so steps never outrun the schedule by more than `early` ms however
// often the display asks. A frame a whole slot or more behind it starts the
// schedule again from now: what was lost is forgotten, not made up.
bool pacer::due() {
    const std::uint32_t now = clock_.now();
    const std::int32_t ahead = msbetween(now, deadline_);
    if (ahead > early()) return false;
    if (ahead <= -1000 / rate_) deadline_ = now;
    deadline_ += nextslot();
    return true;
}

}  // namespace fluid::platform

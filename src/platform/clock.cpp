/*
 * Both clocks sleep through the same sleepms() and keep no state; only the counter that now()
 * reads differs.
 */
#include "platform/clock.h"

#include "platform/system.h"

namespace fluid::platform {

std::uint32_t systemclock::now() { return precisems(); }
void systemclock::sleep(std::uint32_t ms) { sleepms(ms); }

std::uint32_t tickclock::now() { return coarsems(); }
void tickclock::sleep(std::uint32_t ms) { sleepms(ms); }

}  // namespace fluid::platform

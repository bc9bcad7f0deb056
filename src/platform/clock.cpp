#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace fluid::platform {

namespace {

std::uint32_t readms(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void sleepms(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // A signal must not cut the frame short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::uint32_t systemclock::now() { return readms(CLOCK_MONOTONIC); }
void systemclock::sleep(std::uint32_t ms) { sleepms(ms); }

std::uint32_t tickclock::now() { return readms(CLOCK_MONOTONIC_COARSE); }
void tickclock::sleep(std::uint32_t ms) { sleepms(ms); }

}  // namespace fluid::platform

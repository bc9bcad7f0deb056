// The millisecond clock and sleep that pace the frames.
#pragma once

#include <cstdint>

namespace fluid::platform {

// A 32-bit millisecond count that wraps. Callers compare readings only by
// their difference in 32-bit two's complement, so the wrap does no harm.
class clock {
public:
    virtual ~clock() = default;
    virtual std::uint32_t now() = 0;
    virtual void sleep(std::uint32_t ms) = 0;
};

// Signed distance from `from` to `to`, correct across the wrap as long as the
// two readings are less than 2^31 ms apart.
inline std::int32_t msbetween(std::uint32_t from, std::uint32_t to) {
    return static_cast<std::int32_t>(to - from);  // modular on every compiler we build with
}

// The system's monotonic clock, precise to the millisecond. Its sleeps are
// as fine only while a timerresolution (platform/system.h) is held.
class systemclock final : public clock {
public:
    std::uint32_t now() override;
    void sleep(std::uint32_t ms) override;
};

// A tick count in milliseconds: it may move only once every few milliseconds
// (Linux's, every 4 at 250 Hz), but reading it costs a few nanoseconds against
// about 30 for the precise clock. It gates work that may be done at most
// once per millisecond and is asked about tens of thousands of times a frame.
class tickclock final : public clock {
public:
    std::uint32_t now() override;
    void sleep(std::uint32_t ms) override;
};

}  // namespace fluid::platform

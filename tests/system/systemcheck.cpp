// Checks of the system layer that must run on every platform the programs
// are built for, including under a compatibility layer where GoogleTest is
// not built: a plain program that says what it found and exits non-zero on
// a fault.
//   systemcheck fpu    the floating-point state setupfloatingpoint leaves,
//                      from a deliberately wrong one
//   systemcheck pace   60 paced frames with the timer resolution raised
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/system.h"

namespace {

int faults = 0;

void expect(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++faults;
}

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#define FLUID_HAS_X87 1
// The state a runtime might leave: 53-bit precision (bits 8-9 = 10), round up
// (bits 10-11 = 10) on the x87 unit, and round up with subnormals flushed on
// SSE.
void spoilfloatingpoint() {
    const std::uint16_t cw = 0x0A7F;
    __asm__ volatile("fldcw %0" : : "m"(cw));
    const std::uint32_t csr = 0x1F80u | 0x4000u | 0x8000u;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
}
#endif

// Sums whose rounding shows the state: each adds to 1 a value the format
// cannot hold exactly. volatile keeps the compiler from doing them itself.
// The long double ones assume the x87's 64-bit significand.
bool longdoublekeeps64bits() {
    volatile long double one = 1.0L, tiny = 0x1p-63L;
    volatile long double sum = one + tiny;
    return sum - one == tiny;
}

bool longdoubleroundstonearest() {
    volatile long double one = 1.0L, half = 0x1p-64L;  // half an ulp of 1 at 64 bits: a tie, to even
    volatile long double minus = -1.0L, third = 0x1.8p-64L;  // 3/4 ulp below -1: nearest is away from zero
    return one + half == one && minus - third == -1.0L - 0x1p-63L;
}

bool doubleroundstonearest() {
    volatile double one = 1.0, half = 0x1p-53;
    volatile double minus = -1.0, third = 0x1.8p-53;
    return one + half == one && minus - third == -1.0 - 0x1p-52;
}

bool floatkeepssubnormals() {
    volatile float small = 0x1p-126f, half = 0.5f;
    return small * half == 0x1p-127f;
}

int checkfpu() {
    if (const auto cw = fluid::platform::x87controlword())
        std::printf("x87 control word at start: 0x%04x (%s precision)\n", *cw,
                    (*cw & fluid::platform::x87precisionmask) == 0x0300   ? "64-bit"
                    : (*cw & fluid::platform::x87precisionmask) == 0x0200 ? "53-bit"
                                                                          : "24-bit");
    else
        std::printf("no x87 unit in use\n");

#if defined(FLUID_HAS_X87)
    spoilfloatingpoint();
    expect(!longdoublekeeps64bits() && !doubleroundstonearest(), "the spoiled state holds: long double at 53 bits, rounding up");
#endif
    fluid::platform::setupfloatingpoint();
    if (const auto cw = fluid::platform::x87controlword()) {
        std::printf("x87 control word after setup: 0x%04x\n", *cw);
        expect(*cw == fluid::platform::x87wanted, "x87: 64-bit precision, round to nearest, exceptions masked");
        expect(longdoublekeeps64bits(), "long double keeps 2^-63 next to 1");
        expect(longdoubleroundstonearest(), "long double rounds to nearest, ties to even");
    }
    expect(doubleroundstonearest(), "double rounds to nearest, ties to even");
    expect(floatkeepssubnormals(), "float keeps subnormals");
    return faults == 0 ? 0 : 1;
}

// 60 frames that take no time, paced to 60 a second: one second, whole.
// With Windows' default timer resolution each 16 ms sleep lasts one or two
// 15.6 ms ticks, and the same frames take up to twice as long.
int checkpace() {
    const fluid::platform::timerresolution finetimer;
    std::printf("timer resolution raised to 1 ms: %s\n", finetimer.raised() ? "yes" : "no (already that fine)");
    fluid::platform::systemclock clock;
    constexpr int rate = 60;
    const auto start = std::chrono::steady_clock::now();
    fluid::platform::pacer pace(clock, rate);
    for (int frame = 0; frame < rate; ++frame) pace.wait();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d frames in %.1f ms\n", rate, ms);
    // The schedule ends exactly 1000 ms on; the clock's whole milliseconds
    // may end it up to 1 ms early, a late wake-up some milliseconds late.
    expect(ms >= 999.0 && ms <= 1100.0, "60 quick frames take one second (999 to 1100 ms)");
    return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "fpu") == 0) return checkfpu();
    if (argc == 2 && std::strcmp(argv[1], "pace") == 0) return checkpace();
    std::fprintf(stderr, "usage: systemcheck fpu|pace\n");
    return 2;
}

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/system.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <float.h>
#endif

namespace fluid::platform {

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))

// GCC and Clang on x86, Linux and Windows alike: the control word is loaded
// directly. On x64 Windows _controlfp cannot change the x87 precision, and
// glibc has no call for it; the instruction works everywhere.
namespace {
void loadx87(std::uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
#if defined(__SSE__)
std::uint32_t storedmxcsr() {
    std::uint32_t csr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
void loadmxcsr(std::uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }
#endif
}  // namespace

std::optional<std::uint16_t> x87controlword() {
    std::uint16_t cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void setupfloatingpoint() {
    loadx87(x87wanted);
    // SSE arithmetic (float and double): every exception masked (bits 7-12),
    // round to nearest (bits 13-14 = 00), subnormals neither flushed to zero
    // (bit 15) nor read as zero (bit 6), no exception flags raised.
    loadmxcsr(0x1F80u);
}

// The x87 control word in bits 0-15, the SSE control and status register
// in bits 32-63.
std::uint64_t savefloatingpoint() {
    std::uint64_t state = *x87controlword();
#if defined(__SSE__)
    state |= std::uint64_t{storedmxcsr()} << 32;
#endif
    return state;
}

void loadfloatingpoint(std::uint64_t state) {
    loadx87(static_cast<std::uint16_t>(state));
#if defined(__SSE__)
    // The exception flags (bits 0-5) stay as this thread has them.
    loadmxcsr(static_cast<std::uint32_t>(state >> 32) & ~0x3Fu);
#endif
}

#elif defined(_MSC_VER) && !defined(__clang__)

// MSVC: x64 code never touches the x87 unit (its long double is a double and
// the simulation takes the portable arithmetic), so only rounding, traps and
// subnormals are set; 32-bit code also sets the x87 precision.
std::optional<std::uint16_t> x87controlword() { return std::nullopt; }

void setupfloatingpoint() {
    unsigned int now = 0;
    _controlfp_s(&now, _RC_NEAR | _MCW_EM | _DN_SAVE, _MCW_RC | _MCW_EM | _MCW_DN);
#if defined(_M_IX86)
    _controlfp_s(&now, _PC_64, _MCW_PC);
#endif
}

std::uint64_t savefloatingpoint() {
    unsigned int control = 0;
    _controlfp_s(&control, 0, 0);
    return control;
}

void loadfloatingpoint(std::uint64_t state) {
    unsigned int now = 0;
    unsigned int mask = _MCW_RC | _MCW_EM | _MCW_DN;
#if defined(_M_IX86)
    mask |= _MCW_PC;
#endif
    _controlfp_s(&now, static_cast<unsigned int>(state), mask);
}

#else

// Processors without an x87 unit: round to nearest, and no traps where the C
// library can say so (a trap is off by default everywhere).
std::optional<std::uint16_t> x87controlword() { return std::nullopt; }

void setupfloatingpoint() {
    std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

// The whole environment where it fits in the 64 bits (AArch64's control and
// status registers, wasm's rounding mode); elsewhere the rounding mode, the
// one part setupfloatingpoint chooses that a system may not hand on.
namespace {
constexpr bool envfits = sizeof(std::fenv_t) <= sizeof(std::uint64_t);
}  // namespace

std::uint64_t savefloatingpoint() {
    std::uint64_t state = 0;
    if constexpr (envfits) {
        std::fenv_t env{};
        std::fegetenv(&env);
        std::memcpy(&state, &env, sizeof env);
    } else {
        state = static_cast<std::uint64_t>(std::fegetround());
    }
    return state;
}

void loadfloatingpoint(std::uint64_t state) {
    if constexpr (envfits) {
        std::fenv_t env{};
        std::memcpy(&env, &state, sizeof env);
        std::fesetenv(&env);
    } else {
        std::fesetround(static_cast<int>(state));
    }
}

#endif

}  // namespace fluid::platform

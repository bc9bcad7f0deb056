#include <cfenv>
#include <cstdint>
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
std::optional<std::uint16_t> x87controlword() {
    std::uint16_t cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void setupfloatingpoint() {
    const std::uint16_t cw = x87wanted;
    __asm__ volatile("fldcw %0" : : "m"(cw));
    // SSE arithmetic (float and double): every exception masked (bits 7-12),
    // round to nearest (bits 13-14 = 00), subnormals neither flushed to zero
    // (bit 15) nor read as zero (bit 6), no exception flags raised.
    const std::uint32_t csr = 0x1F80u;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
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

#endif

}  // namespace fluid::platform

// Bit patterns of floats, for tests that compare results to the bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "arith/numeric.h"

namespace fluid::testing {

inline std::uint32_t bits(float f) { return floatbits(f); }

inline float frombits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace fluid::testing

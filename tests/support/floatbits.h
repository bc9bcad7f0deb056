// Bit patterns of floats, for tests that compare results to the bit.
#pragma once

#include <cstdint>
#include <cstring>

namespace fluid::testing {

inline std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float frombits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace fluid::testing

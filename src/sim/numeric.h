// Conversions with a defined result for every input.
#pragma once

#include <cmath>
#include <cstdint>

namespace fluid {

// Truncates toward zero. A value that is not a number or lies outside the
// int32 range gives INT32_MIN, the x86 "integer indefinite" result, instead of
// the undefined behaviour of a plain cast.
inline std::int32_t truncint(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace fluid

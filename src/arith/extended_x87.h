// The model's extended precision on the x87 unit: `long double` where it is
// the x87 extended format (GCC and Clang on x86-64 Linux, MinGW-w64, macOS
// on Intel), whose precision control is left at its default of 64 bits.
#pragma once

#include <cfloat>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "the x87 arithmetic needs long double to be the x87 extended format");

namespace fluid {

using x87real = long double;

}  // namespace fluid

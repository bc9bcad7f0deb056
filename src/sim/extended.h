// The model's extended-precision intermediates: a binary floating-point type
// with a 64-bit significand, a 15-bit exponent and gradual underflow, every
// operation rounded to nearest with ties to even, and the model's roundings
// to float and to double (static_cast) rounding once from it. Every phase
// forms its intermediates in `real` and none knows which of the two
// implementations runs: the x87 unit's `long double` (extended_x87.h) where
// it exists, or the same arithmetic in plain C++ on integers
// (extended_portable.h). The build chooses (FLUID_ARITHMETIC in
// CMakeLists.txt); both give the same bits.
//
// The double-precision shortcuts (pairarith.h, relax.cpp) serve both. Where
// a shortcut pays only against the portable form, `realisnative` says that
// the type is the processor's own.
#pragma once

#if defined(FLUID_ARITHMETIC_PORTABLE) && FLUID_ARITHMETIC_PORTABLE
#include "sim/extended_portable.h"
namespace fluid {
using real = portablereal;
inline constexpr bool realisnative = false;
}  // namespace fluid
#else
#include "sim/extended_x87.h"
namespace fluid {
using real = x87real;
inline constexpr bool realisnative = true;
}  // namespace fluid
#endif

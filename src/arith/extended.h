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
// The convention of every phase of the step: every intermediate is a `real`
// and is rounded to float only where the model stores it in a float, and to
// double only where it is handed to sqrt, fabs or truncint (numeric.h).
//
// The simulation's double-precision shortcuts (sim/pairarith.h, the
// relaxation) serve both. Where a shortcut pays only against the portable
// form, `realisnative` says that the type is the processor's own.
#pragma once

#if defined(FLUID_ARITHMETIC_PORTABLE) && FLUID_ARITHMETIC_PORTABLE
#include "arith/extended_portable.h"
namespace fluid {
using real = portablereal;
inline constexpr bool realisnative = false;
}  // namespace fluid
#else
#include "arith/extended_x87.h"
namespace fluid {
using real = x87real;
inline constexpr bool realisnative = true;
}  // namespace fluid
#endif

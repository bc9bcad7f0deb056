// Conversions with a defined result for every input, and the bit-level
// views of doubles that the double-precision shortcuts test.
#pragma once

#include <cmath>
#include <cstdint>

// SSE2 (every x86-64 processor): the vector forms of the search and the
// relaxation. Elsewhere plain C++ forms of the same operations take their
// place, with the same bits. WebAssembly has them too when built with
// -msimd128 -msse2: emscripten's SSE2 functions are its 128-bit vector
// instructions, the same IEEE operations lane for lane.
#if defined(__SSE2__) || defined(_M_X64)
#define FLUID_SSE2 1
#else
#define FLUID_SSE2 0
#endif

// The search's second build, for x86 processors with AVX2, chosen when the
// program starts.
#if FLUID_SSE2 && (defined(__x86_64__) || defined(__i386__) || defined(_M_X64))
#define FLUID_AVX2 1
#else
#define FLUID_AVX2 0
#endif

namespace fluid {

// Truncates toward zero. A value that is not a number or lies outside the
// int32 range gives INT32_MIN, the x86 "integer indefinite" result, instead of
// the undefined behaviour of a plain cast.
inline std::int32_t truncint(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// A float's bits as an integer: the sign, exponent and significand fields
// tested directly (a sign, a zero, a range of magnitudes), where a
// floating-point comparison would treat -0 as 0 or need the value in a
// floating-point register first. memcpy is the defined way to read them;
// the compiler makes it a plain move.
inline std::uint32_t floatbits(float v) {
    std::uint32_t b;
    __builtin_memcpy(&b, &v, sizeof b);
    return b;
}

inline std::uint64_t doublebits(double v) {
    std::uint64_t b;
    __builtin_memcpy(&b, &v, sizeof b);
    return b;
}

inline double frombits(std::uint64_t b) {
    double v;
    __builtin_memcpy(&v, &b, sizeof v);
    return v;
}

// Whether rounding t to float is in doubt: whether the 29 bits that rounding
// drops lie within 2^12 double ulps of the midpoint pattern (1 and 28
// zeros). A result within 2^11 ulps of t rounds to the same float as t
// unless this holds; the double-precision shortcuts take their exact form
// when it does.
inline bool nearfloatmidpoint(double t) {
    const std::uint64_t dropped = doublebits(t) & ((std::uint64_t{1} << 29) - 1);
    const std::uint64_t nearmid = (std::uint64_t{1} << 28) - (std::uint64_t{1} << 12);
    return dropped - nearmid <= (std::uint64_t{1} << 13);
}

}  // namespace fluid

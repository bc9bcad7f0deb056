// Numbers as text, the same from every C library. The C standard fixes
// printf's text for finite values, but not how a NaN shows its sign: glibc
// writes "-nan" for a NaN with the sign bit set (the default NaN of x86
// arithmetic, 0/0 among others), MinGW-w64's printf "nan", MSVC's
// "-nan(ind)". Infinities and NaNs are written here, as glibc does.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace fluid {

// Writes v as `format` (one double conversion: "%a", "%#.9g") would, at most
// size - 1 characters and a terminating zero; returns the length written.
inline std::size_t numbertext(char* buf, std::size_t size, const char* format, double v) {
    const char* special = nullptr;
    if (std::isnan(v))
        special = std::signbit(v) ? "-nan" : "nan";
    else if (std::isinf(v))
        special = v < 0 ? "-inf" : "inf";
    const int n = special != nullptr ? std::snprintf(buf, size, "%s", special) : std::snprintf(buf, size, format, v);
    if (n < 0 || size == 0) return 0;
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

inline std::string numbertext(const char* format, double v) {
    char buf[64];
    const std::size_t n = numbertext(buf, sizeof buf, format, v);
    return std::string(buf, n);
}

}  // namespace fluid

// What the step's fuzz targets draw a particle's coordinate from: the ends of
// the float range, subnormals, signed zeros, the walls and grid edges, any
// finite bit pattern, and ordinary places in and around the box.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

inline float hostilecoordinate(FuzzedDataProvider& in) {
    static const float special[] = {
        0.0f, -0.0f, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX, 3e38f, -3e38f, 1e30f,
        -1e30f, 2147483648.0f, -2147483648.0f, 16777216.0f, 1000.0f, 700.0f, 1012.5f, 712.5f, 12.5f, 25.0f,
    };
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return in.PickValueInArray(special);
        case 1: return in.ConsumeFloatingPointInRange<float>(-100.0f, 1100.0f);
        case 2: {
            // Any finite bit pattern.
            const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return std::isfinite(f) ? f : 0.0f;
        }
        default: return static_cast<float>(in.ConsumeIntegralInRange<int>(-50, 1100));
    }
}

// A value of a parameter between `low` and `high` (both finite, low <= high):
// either end, zero of either sign where the range holds it, or anything
// between.
inline float hostileparameter(FuzzedDataProvider& in, float low, float high) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return low;
        case 1: return high;
        case 2:
            if (low <= 0.0f && high >= 0.0f) return in.ConsumeBool() ? 0.0f : -0.0f;
            return low;
        default: return in.ConsumeFloatingPointInRange<float>(low, high);
    }
}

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
// One obstacle as the fuzz targets draw it: a wall (x0, y0)-(x1, y1) `size`
// thick, or a disc at (x0, y0) of radius `size`; most are such as the box
// takes, some not (the box refuses them).
struct hostileshape {
    float x0, y0, x1, y1, size;
    bool disc;
};

// A coordinate of an obstacle: near the particle at (nearx, neary) when it
// lies in the window, anywhere in the window, on its edges, or out of it.
inline float obstaclecoordinate(FuzzedDataProvider& in, float near, float hi) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
        case 1:
            if (near >= 0 && near <= hi) {
                const float v = near + in.ConsumeFloatingPointInRange<float>(-30.0f, 30.0f);
                return v < 0 ? 0 : v > hi ? hi : v;
            }
            return in.ConsumeFloatingPointInRange<float>(0.0f, hi);
        case 2: return in.ConsumeFloatingPointInRange<float>(0.0f, hi);
        case 3: return in.ConsumeBool() ? 0.0f : hi;
        default: return hostilecoordinate(in);
    }
}

inline hostileshape hostileobstacle(FuzzedDataProvider& in, float nearx, float neary) {
    hostileshape s;
    s.disc = in.ConsumeBool();
    s.x0 = obstaclecoordinate(in, nearx, 1024.0f);
    s.y0 = obstaclecoordinate(in, neary, 768.0f);
    s.x1 = in.ConsumeBool() ? s.x0 : obstaclecoordinate(in, nearx, 1024.0f);
    s.y1 = in.ConsumeBool() ? s.y0 : obstaclecoordinate(in, neary, 768.0f);
    static const float sizes[] = {0.25f, 0.5f, 1.0f, 1.5f, 3.0f, 200.0f, 400.0f, 401.0f};
    s.size = in.ConsumeBool() ? in.PickValueInArray(sizes) : in.ConsumeFloatingPointInRange<float>(0.5f, 60.0f);
    return s;
}

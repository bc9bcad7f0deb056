// The step's hostile scenes, as the fuzz targets of the step draw them from
// their input: a few dozen particles (coordinates from hostilecoordinate,
// stacks on one spot, near neighbours of earlier particles), and each
// frame's change of input (the pointer anywhere in the int32 range or right
// on a particle, A and both buttons, the space bar), and the model's
// parameters within their ranges.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "fuzz/hostile.h"
#include "script/scriptedinput.h"
#include "sim/input.h"
#include "sim/world.h"

namespace fluid {

// Parameters for a scene: the defaults, or each one left alone or drawn
// within its range (viscosity on about half the time).
inline parameters hostileparameters(FuzzedDataProvider& in) {
    parameters ps;
    if (in.ConsumeBool()) return ps;
    for (const parameterdef& d : parametertable)
        if (in.ConsumeBool()) ps.*d.field = hostileparameter(in, d.low, d.high);
    return ps;
}

// Adds up to `most` particles to `w`.
inline void hostileparticles(FuzzedDataProvider& in, world& w, int most) {
    const int start = in.ConsumeIntegralInRange<int>(0, most);
    for (int n = 0; n < start; ++n) {
        float x, y;
        if (w.lastpoint >= 0 && in.ConsumeBool()) {
            // On or beside an earlier particle: stacks and close pairs.
            const point& near = w.allpoints[in.ConsumeIntegralInRange<std::int32_t>(0, w.lastpoint)];
            x = near.x + static_cast<float>(in.ConsumeIntegralInRange<int>(-2, 2)) * in.ConsumeFloatingPointInRange<float>(0.0f, 13.0f);
            y = near.y + static_cast<float>(in.ConsumeIntegralInRange<int>(-2, 2)) * in.ConsumeFloatingPointInRange<float>(0.0f, 13.0f);
            if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
        } else {
            x = hostilecoordinate(in);
            y = hostilecoordinate(in);
        }
        point& p = addparticle(w, x, y);
        if (in.ConsumeBool()) p.fy = hostilecoordinate(in);
    }
}

// Adds up to `most` obstacles to `w`, most of them near its particles.
inline void hostileobstacles(FuzzedDataProvider& in, world& w, int most) {
    const int n = in.ConsumeIntegralInRange<int>(0, most);
    for (int made = 0; made < n; ++made) {
        float nx = 500, ny = 400;
        if (w.lastpoint >= 0) {
            const point& p = w.allpoints[in.ConsumeIntegralInRange<std::int32_t>(0, w.lastpoint)];
            nx = p.x;
            ny = p.y;
        }
        const hostileshape s = hostileobstacle(in, nx, ny);
        if (s.disc)
            w.obstacles.adddisc(s.x0, s.y0, s.size);
        else
            w.obstacles.addwall(s.x0, s.y0, s.x1, s.y1, s.size);
    }
}

// One frame's change of input, made alike to each of `keys`; `w` is the
// scene, for a pointer right on a particle.
inline void hostileinput(FuzzedDataProvider& in, const world& w, std::initializer_list<script::scriptedinput*> keys) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: {
            const int px = in.ConsumeIntegral<int>(), py = in.ConsumeIntegral<int>();
            for (script::scriptedinput* to : keys) {
                to->px = px;
                to->py = py;
            }
            break;
        }
        case 1:
            if (w.lastpoint >= 0) {
                // Right on a particle, where the mouse terms have no direction.
                const point& p = w.allpoints[in.ConsumeIntegralInRange<std::int32_t>(0, w.lastpoint)];
                if (std::fabs(p.x) < 2e9f && std::fabs(p.y) < 2e9f) {
                    for (script::scriptedinput* to : keys) {
                        to->px = static_cast<int>(p.x);
                        to->py = static_cast<int>(p.y);
                    }
                }
            }
            break;
        case 2: for (script::scriptedinput* to : keys) to->leftdown ^= 1; break;
        case 3: for (script::scriptedinput* to : keys) to->rightdown ^= 1; break;
        case 4: for (script::scriptedinput* to : keys) to->adown ^= 1; break;
        case 5: for (script::scriptedinput* to : keys) to->hit(key_space); break;
        default: break;
    }
}

}  // namespace fluid

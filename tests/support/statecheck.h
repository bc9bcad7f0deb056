// Checks shared by the soak runner and the fuzz targets.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "script/player.h"
#include "script/reader.h"
#include "sim/records.h"

namespace fluid::statecheck {

// Positions, displacements and speeds below this are "moderate": a step must
// never turn such a particle non-finite, whatever its neighbours hold.
constexpr float moderate = 1.0e6f;

inline bool finite(const point& p) {
    const float v[] = {p.x, p.y, p.fx, p.fy, p.vx, p.vy, p.ox, p.oy, p.rho, p.rho_near, p.press, p.press_near};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

inline bool ismoderate(const point& p) {
    const float v[] = {p.x, p.y, p.fx, p.fy, p.vx, p.vy, p.ox, p.oy};
    for (float f : v)
        if (!(std::fabs(f) < moderate)) return false;
    return true;
}

// Everything the runner writes for `script`: dumps and reports, in order.
inline std::string replayoutput(const std::vector<script::command>& script) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    if (!f) std::abort();
    platform::fileconsole out(f);
    if (!script::run(script, f, out)) std::abort();
    std::fclose(f);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

}  // namespace fluid::statecheck

// libFuzzer target: the two arithmetics side by side. Random hostile scenes
// (the step fuzz's particles: the ends of the float range, subnormals,
// signed zeros, stacks and near neighbours; the pointer anywhere, both
// buttons, pouring, the report), with random parameters and viscosity, run
// through the simulation built with the
// x87 unit's extended precision and with the portable one; after every
// frame every field of every particle, and the report's text, must be the
// same to the bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arith_world.h"
#include "fuzz/hostile.h"
#include "sim/parameters.h"
#include "sim/records.h"

namespace fluidx87 {
void arithreset();
void arithparams(const float* values);
void arithadd(float x, float y, float fy);
void arithobstacle(float x0, float y0, float x1, float y1, float size, bool disc);
std::string arithrun(const arithframe& f, std::int32_t cap);
std::string arithstate();
}  // namespace fluidx87
namespace fluidportable {
void arithreset();
void arithparams(const float* values);
void arithadd(float x, float y, float fy);
void arithobstacle(float x0, float y0, float x1, float y1, float size, bool disc);
std::string arithrun(const arithframe& f, std::int32_t cap);
std::string arithstate();
}  // namespace fluidportable

namespace {

constexpr int maxstart = 48;  // particles placed before the first frame
constexpr int maxframes = 16;
constexpr int fuzzobstacles = 12;  // drawn after the particles, most near the last
constexpr std::int32_t maxparticles = 200;  // pouring stops here

// The particle's fields by name, for the message.
struct field {
    const char* name;
    std::size_t at, size;
};
#define FIELD(f) field{#f, offsetof(fluid::point, f), sizeof(fluid::point::f)}
const field fields[] = {FIELD(ID),   FIELD(x),          FIELD(y),          FIELD(fx),        FIELD(fy),
                        FIELD(vx),   FIELD(vy),         FIELD(ox),         FIELD(oy),        FIELD(mass),
                        FIELD(rho),  FIELD(rho_near),   FIELD(press),      FIELD(press_near), FIELD(sigma),
                        FIELD(beta), FIELD(neighborcnt), FIELD(nbrfirst),  FIELD(nbrsplit),  FIELD(nbrsecond)};
#undef FIELD

[[noreturn]] void fault(int frame, const std::string& what) {
    std::fprintf(stderr, "arith_fuzz: frame %d: %s\n", frame, what.c_str());
    std::abort();
}

void compare(int frame, const std::string& x87, const std::string& portable) {
    if (x87 == portable) return;
    constexpr std::size_t size = sizeof(fluid::point);
    if (x87.size() != portable.size())
        fault(frame, "particle counts " + std::to_string(x87.size() / size) + " and " + std::to_string(portable.size() / size));
    for (std::size_t p = 0; p * size < x87.size(); ++p) {
        for (const field& f : fields) {
            const char* a = x87.data() + p * size + f.at;
            const char* b = portable.data() + p * size + f.at;
            if (std::memcmp(a, b, f.size) == 0) continue;
            std::uint32_t ua = 0, ub = 0;
            std::memcpy(&ua, a, f.size);
            std::memcpy(&ub, b, f.size);
            char msg[200];
            std::snprintf(msg, sizeof msg, "particle %zu, %s: x87 %08x, portable %08x", p, f.name, ua, ub);
            fault(frame, msg);
        }
    }
    fault(frame, "the states differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    fluidx87::arithreset();
    fluidportable::arithreset();

    // The parameters: the defaults, or some drawn within their ranges; the
    // table is the same in both builds.
    auto drawparameters = [&in] {
        float values[fluid::parametercount];
        const fluid::parameters defaults;
        const bool drawn = in.ConsumeBool();
        for (std::size_t i = 0; i < fluid::parametercount; ++i) {
            const fluid::parameterdef& d = fluid::parametertable[i];
            values[i] = drawn && in.ConsumeBool() ? hostileparameter(in, d.low, d.high) : defaults.*d.field;
        }
        fluidx87::arithparams(values);
        fluidportable::arithparams(values);
    };
    drawparameters();

    const int start = in.ConsumeIntegralInRange<int>(0, maxstart);
    float lastx = 0, lasty = 0;
    for (int n = 0; n < start; ++n) {
        float x, y;
        if (n > 0 && in.ConsumeBool()) {
            // On or beside the previous particle: stacks and close pairs.
            x = lastx + static_cast<float>(in.ConsumeIntegralInRange<int>(-2, 2)) * in.ConsumeFloatingPointInRange<float>(0.0f, 13.0f);
            y = lasty + static_cast<float>(in.ConsumeIntegralInRange<int>(-2, 2)) * in.ConsumeFloatingPointInRange<float>(0.0f, 13.0f);
            if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
        } else {
            x = hostilecoordinate(in);
            y = hostilecoordinate(in);
        }
        const float fy = in.ConsumeBool() ? hostilecoordinate(in) : 0.0f;
        fluidx87::arithadd(x, y, fy);
        fluidportable::arithadd(x, y, fy);
        lastx = x;
        lasty = y;
    }
    const int shapes = in.ConsumeIntegralInRange<int>(0, fuzzobstacles);
    for (int n = 0; n < shapes; ++n) {
        const hostileshape s = hostileobstacle(in, lastx, lasty);
        fluidx87::arithobstacle(s.x0, s.y0, s.x1, s.y1, s.size, s.disc);
        fluidportable::arithobstacle(s.x0, s.y0, s.x1, s.y1, s.size, s.disc);
    }
    compare(0, fluidx87::arithstate(), fluidportable::arithstate());

    const int frames = in.ConsumeIntegralInRange<int>(1, maxframes);
    arithframe f;
    for (int n = 1; n <= frames; ++n) {
        f.space = false;
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: f.px = in.ConsumeIntegral<int>(); f.py = in.ConsumeIntegral<int>(); break;
            case 1: f.px = in.ConsumeIntegralInRange<int>(-50, 1100); f.py = in.ConsumeIntegralInRange<int>(-50, 800); break;
            case 2: f.left = !f.left; break;
            case 3: f.right = !f.right; break;
            case 4: f.a = !f.a; break;
            case 5: f.space = true; break;
            case 6: drawparameters(); break;
            default: break;
        }
        const std::string rx = fluidx87::arithrun(f, maxparticles);
        const std::string rp = fluidportable::arithrun(f, maxparticles);
        compare(n, fluidx87::arithstate(), fluidportable::arithstate());
        if (rx != rp) fault(n, "the reports differ:\n" + rx + "---\n" + rp);
    }
    return 0;
}

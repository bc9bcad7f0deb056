// The sources in the box: each adds `rate` particles every working frame at
// its place, moving at its velocity. Part of the world's state, like the
// obstacles: a restart keeps them (it starts the fluid again, not the box).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fluid {

struct world;

struct emitter {
    float x = 0, y = 0;    // pixels, in the window
    float vx = 0, vy = 0;  // pixels per step
    std::int32_t rate = 1; // particles a frame
};
inline bool operator==(const emitter& a, const emitter& b) {
    return a.x == b.x && a.y == b.y && a.vx == b.vx && a.vy == b.vy && a.rate == b.rate;
}

// What a source may be: in the window the obstacles take (1024 x 768), a
// velocity component within +-emitspeedmax, 1 to emitratemax particles a
// frame, at most maxemitters of them.
inline constexpr float emitxmax = 1024.0f, emitymax = 768.0f;
inline constexpr float emitspeedmax = 20.0f;
inline constexpr std::int32_t emitratemax = 100;
inline constexpr std::size_t maxemitters = 100;
// Pixels between the particles a source adds in one frame, and how near
// `stop emit` must come to a source's place.
inline constexpr double emitgap = 8.0;
inline constexpr float emitreach = 10.0f;

enum class emitterstatus { ok, outside, speed, rate, notfinite, full };

class emitterset {
public:
    const std::vector<emitter>& sources() const { return sources_; }
    bool empty() const { return sources_.empty(); }
    // The particles all of them add a frame.
    std::int64_t rate() const;

    // Adds one after checking it.
    emitterstatus add(float x, float y, float vx, float vy, std::int32_t rate);
    // The sources within emitreach of (x, y) go.
    void stop(float x, float y);
    void clear() { sources_.clear(); }

private:
    std::vector<emitter> sources_;
};

// Every source's particles, in the order the sources were made: source e's
// `rate` particles lie on a line across its stronger velocity component,
// emitgap apart and centred on its place (a source moving more across than
// down lines them up down the window), each formed in double precision and
// rounded to single, and each particle's previous position set one
// velocity back, so that its first step moves it at the source's velocity.
void emit(world& w);

}  // namespace fluid

/*
 * Keeps a set of checked sources and turns each into a row of new particles whenever emit runs.
 * Sources enter the set through add, so emit relies on finite places, bounded speeds and a rate of
 * at least 1 without testing them again.
 */
#include "sim/emitters.h"

#include <cmath>
#include <utility>

#include "sim/world.h"

namespace fluid {

std::int64_t emitterset::rate() const {
    std::int64_t sum = 0;
    for (const emitter& e : sources_) sum += e.rate;
    return sum;
}

emitterstatus emitterset::add(float x, float y, float vx, float vy, std::int32_t rate) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(vx) || !std::isfinite(vy))
        return emitterstatus::notfinite;
    if (!(x >= 0 && x <= emitxmax && y >= 0 && y <= emitymax)) return emitterstatus::outside;
    if (!(std::fabs(vx) <= emitspeedmax && std::fabs(vy) <= emitspeedmax)) return emitterstatus::speed;
    if (rate < 1 || rate > emitratemax) return emitterstatus::rate;
    // Tested last, so full means the source itself was acceptable.
    if (sources_.size() >= maxemitters) return emitterstatus::full;
    sources_.push_back(emitter{x, y, vx, vy, rate});
    return emitterstatus::ok;
}

void emitterset::stop(float x, float y) {
    std::vector<emitter> kept;
    for (const emitter& e : sources_) {
        const double dx = static_cast<double>(e.x) - x, dy = static_cast<double>(e.y) - y;
        // Compares squares, so no root is needed; a source exactly emitreach away goes too.
        if (!(dx * dx + dy * dy <= static_cast<double>(emitreach) * emitreach)) kept.push_back(e);
    }
    sources_ = std::move(kept);
}

void emit(world& w) {
    for (const emitter& e : w.emitters.sources()) {
        // Across the flow: a source moving mostly down (or not at all) lines
        // its particles up along x, one moving mostly sideways along y.
        const bool alongx = std::fabs(e.vy) >= std::fabs(e.vx);
        // With a rate of 3 the offsets are -8, 0 and 8; with 2 they are -4 and 4, leaving the
        // source's own place empty.
        for (std::int32_t i = 0; i < e.rate; ++i) {
            // i - (rate - 1) / 2 gaps, exact in double.
            const double offset = (static_cast<double>(2 * i) - (e.rate - 1)) * (emitgap / 2);
            const float x = static_cast<float>(alongx ? static_cast<double>(e.x) + offset : e.x);
            const float y = static_cast<float>(alongx ? e.y : static_cast<double>(e.y) + offset);
            point& p = addparticle(w, x, y);
            // Starts from the rounded x, because integrate takes the velocity as x minus ox.
            p.ox = static_cast<float>(static_cast<double>(x) - e.vx);
            p.oy = static_cast<float>(static_cast<double>(y) - e.vy);
        }
    }
}

}  // namespace fluid

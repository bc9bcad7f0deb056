#include "sim/step.h"

#include "sim/scene.h"

namespace fluid {

bool runframe(world& w, platform::input& in, platform::console& out, platform::random& rng) {
    if (in.keyhit(platform::key_escape) != 0) return false;
    if (in.keydown(platform::key_a) != 0) pour(w, in, rng);
    step(w, in, out);
    return true;
}

void step(world& w, platform::input& in, platform::console& out) {
    integrate(w, in);
    searchneighbors(w);
    report(w, in, out);
    relax(w);
}

}  // namespace fluid

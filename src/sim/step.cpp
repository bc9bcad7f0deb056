#include "sim/step.h"

#include "sim/scene.h"

namespace fluid {

namespace {
void mark(phasewatch* watch, phase p) {
    if (watch != nullptr) watch->begin(p);
}
}  // namespace

bool pausedframe(platform::input& in) { return in.keyhit(platform::key_escape) == 0; }

bool runframe(world& w, stepcontext& ctx, platform::input& in, platform::console& out, platform::random& rng, phasewatch* watch) {
    if (!pausedframe(in)) return false;
    mark(watch, phase::pour);
    if (in.keydown(platform::key_a) != 0) pour(w, in, rng);
    step(w, ctx, in, out, watch);
    return true;
}

void step(world& w, stepcontext& ctx, platform::input& in, platform::console& out, phasewatch* watch) {
    mark(watch, phase::integrate);
    integrate(w, ctx, in);
    mark(watch, phase::search);
    searchneighbors(w, ctx);
    mark(watch, phase::report);
    report(w, in, out);
    mark(watch, phase::relax);
    relax(w, ctx);
    mark(watch, phase::done);
}

}  // namespace fluid

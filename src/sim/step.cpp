/*
 * Runs one step's phases in their fixed order, telling the watch as each begins if one is given.
 */
#include "sim/step.h"

namespace fluid {

namespace {
void mark(phasewatch* watch, phase p) {
    if (watch != nullptr) watch->begin(p);
}
}  // namespace

void step(world& w, stepcontext& ctx, input& in, console& out, phasewatch* watch) {
    mark(watch, phase::integrate);
    integrate(w, ctx, in);
    mark(watch, phase::search);
    searchneighbors(w, ctx);
    // relax zeroes the pair counters, so the report has to come first.
    mark(watch, phase::report);
    report(w, in, out);
    mark(watch, phase::relax);
    relax(w, ctx);
    collide(w, ctx);
    mark(watch, phase::done);
}

}  // namespace fluid

/*
 * Keeps one simulation per renamed namespace and drives it through plain functions, so the same
 * calls can be made to both builds and their results compared. arithreset must come first, since
 * the others use the simulation it creates.
 */
#include "arith_world.h"

#include <memory>

#include "script/scriptedinput.h"
#include "sim/console.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid {
namespace {

class keptconsole final : public console {
public:
    void printline(const std::string& text) override { lines += text + "\n"; }
    std::string lines;
};

// The run under way: its world, its input and its generator.
struct arithsim {
    world w;
    stepcontext ctx;
    script::scriptedinput keys;
    random rng;
};
std::unique_ptr<arithsim> sim;

}  // namespace

// Replacing the whole object keeps particles, held keys and generator state from leaking into the
// next input.
void arithreset() { sim = std::make_unique<arithsim>(); }

void arithparams(const float* values) {
    // Reads parametercount floats and stores them without a range check; the caller keeps them in
    // range.
    for (std::size_t i = 0; i < parametercount; ++i) sim->w.params.*parametertable[i].field = values[i];
}

void arithadd(float x, float y, float fy) { addparticle(sim->w, x, y).fy = fy; }

void arithobstacle(float x0, float y0, float x1, float y1, float size, bool disc) {
    if (disc)
        sim->w.obstacles.adddisc(x0, y0, size);
    else
        sim->w.obstacles.addwall(x0, y0, x1, y1, size);
}

std::string arithrun(const arithframe& f, std::int32_t cap) {
    script::scriptedinput& keys = sim->keys;
    keys.px = f.px;
    keys.py = f.py;
    keys.leftdown = f.left;
    keys.rightdown = f.right;
    keys.adown = f.a;
    if (f.space) keys.hit(key_space);
    keptconsole out;
    // Pours only if the whole batch fits: at cap 200, the count may be at most 200 - pourcount
    // beforehand. Poured particles take part in this frame's step.
    if (keys.adown && sim->w.lastpoint + 1 + pourcount <= cap) pour(sim->w, keys, sim->rng);
    step(sim->w, sim->ctx, keys, out);
    return out.lines;
}

std::string arithstate() {
    std::string s;
    const world& w = sim->w;
    // lastpoint is an index, hence <=; at -1 the result is empty.
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) s.append(reinterpret_cast<const char*>(&w.allpoints[i]), sizeof(point));
    return s;
}

}  // namespace fluid

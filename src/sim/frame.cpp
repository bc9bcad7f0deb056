#include "sim/frame.h"

#include "sim/records.h"
#include "sim/step.h"

namespace fluid {

namespace {
// A drawn offset added to an integer pointer coordinate, at extended
// precision, then rounded to double and to single precision.
float offsetcoord(int pointer, double offset) {
    return static_cast<float>(static_cast<double>(static_cast<real>(pointer) + offset));
}
}  // namespace

void startscene(platform::random& rng) {
    resetworld();
    addfirstparticle(rng);
}

void addfirstparticle(platform::random& rng) {
    const float y = static_cast<float>(rng.range(0, 700));
    const float x = static_cast<float>(rng.range(0, 400));
    addparticle(x, y);
}

void pour(platform::input& in, platform::random& rng) {
    for (int n = 0; n < pourcount; ++n) {
        // y first: the pointer's y and its offset, then x and its offset.
        const int py = in.pointery();
        const float y = offsetcoord(py, rng.range(-50, 50));
        const int px = in.pointerx();
        const float x = offsetcoord(px, rng.range(-50, 50));
        addparticle(x, y).fy = 1.0f;
    }
}

bool runframe(platform::input& in, platform::console& out, platform::random& rng) {
    if (in.keyhit(platform::key_escape) != 0) return false;
    if (in.keydown(platform::key_a) != 0) pour(in, rng);
    step(in, out);
    return true;
}

}  // namespace fluid

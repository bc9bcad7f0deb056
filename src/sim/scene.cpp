#include "sim/scene.h"

#include <utility>

namespace fluid {

namespace {
// A drawn offset added to an integer pointer coordinate, at extended
// precision, then rounded to double and to single precision.
float offsetcoord(int pointer, double offset) {
    return static_cast<float>(static_cast<double>(static_cast<real>(pointer) + offset));
}
}  // namespace

void startscene(world& w, random& rng) {
    const float y = static_cast<float>(rng.range(0, 700));
    const float x = static_cast<float>(rng.range(0, 400));
    addparticle(w, x, y);
}

void block(world& w, double x, double y, std::int32_t cols, std::int32_t rows, double gap) {
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t col = 0; col < cols; ++col)
            addparticle(w, static_cast<float>(x + static_cast<double>(col) * gap),
                        static_cast<float>(y + static_cast<double>(r) * gap));
}

void restart(world& w, random& rng) {
    clearworld(w);
    rng = random();
    startscene(w, rng);
}

void reset(world& w, random& rng) {
    clearworld(w);
    w.params = parameters();
    w.obstacles.clear();
    w.emitters.clear();
    rng = random();
}

void pour(world& w, input& in, random& rng) {
    for (int n = 0; n < pourcount; ++n) {
        // y first: the pointer's y and its offset, then x and its offset.
        const int py = in.pointery();
        const float y = offsetcoord(py, rng.range(-50, 50));
        const int px = in.pointerx();
        const float x = offsetcoord(px, rng.range(-50, 50));
        addparticle(w, x, y).fy = 1.0f;
    }
}

}  // namespace fluid

#include "sim/step.h"

namespace fluid {

void step(platform::input& in, platform::console& out) {
    integrate(in);
    searchneighbors();
    report(in, out);
    relax();
}

}  // namespace fluid

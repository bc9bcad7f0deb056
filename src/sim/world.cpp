#include "sim/world.h"

namespace fluid {

world::world() : cells(static_cast<std::size_t>(cellcount)) {
    for (std::int32_t col = 0; col <= gridw; ++col)
        for (std::int32_t row = 0; row <= gridh; ++row)
            cells[static_cast<std::size_t>(cellindex(col, row))] = grid::Create(col, row);
}

point& addparticle(world& w, float x, float y) {
    w.allpoints.append(point::Create(w.nextid, x, y));
    ++w.lastpoint;
    return w.allpoints[w.lastpoint];
}

}  // namespace fluid

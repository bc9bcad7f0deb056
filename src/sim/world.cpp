#include "sim/world.h"

namespace fluid {

world::world() : cells(static_cast<std::size_t>(cellcount)) {
    for (std::int32_t col = 0; col <= gridw; ++col)
        for (std::int32_t row = 0; row <= gridh; ++row)
            cells[static_cast<std::size_t>(cellindex(col, row))] = grid::Create(col, row);
}

void clearworld(world& w) {
    // Every field of the world is set here; a new one must be too.
    // The parameters, the obstacles and the sources are kept: a restart
    // starts the fluid again, not the model nor the box.
    static_assert(sizeof(void*) != 8 || sizeof(world) == 136 + sizeof(obstacleset) + sizeof(emitterset),
                  "a field added to the world: clear it in clearworld");
    w.allpoints.clear();
    w.lastpoint = -1;
    w.nextid = 0;
    // Shrinking a vector keeps its memory.
    for (grid& g : w.cells) {
        g.numpoints = 0;
        g.points.resize(grid::firstroom);
    }
    w.neighbors.discard_and_resize(0);
    w.pairtests = 0;
    w.pairhits = 0;
}

point& addparticle(world& w, float x, float y) {
    w.allpoints.append(point::Create(w.nextid, x, y));
    ++w.lastpoint;
    return w.allpoints[w.lastpoint];
}

}  // namespace fluid

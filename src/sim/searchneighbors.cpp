// The second phase of the step: the neighbour search (search/search.h) on
// the world's grid, carried out as the step context says.
#include "sim/context.h"
#include "sim/step.h"

namespace fluid {

void searchneighbors(world& w, stepcontext& ctx) {
    parallelfor& pool = ctx.threads(w.lastpoint + 1);
    // The tiles follow the fluid: cut for this step's cells, for the search
    // and the relaxation after it. (Any cut gives the same bits: tiles.h.)
    if (pool.count() >= tiling::balancefrom && !ctx.tiles.chosen())
        ctx.balanced.balance(w.cells, tiling::tilesperthread * pool.count());
    const searchgrid g{w.cells, w.allpoints, w.lastpoint, w.neighbors, ctx.cellof, ctx.positionof, ctx.slots,
                       ctx.workspace};
    search(g, pool, ctx.tilesfor(pool.count()), ctx.searchwithavx2, w.pairtests, w.pairhits);
}

const char* searchpath(const stepcontext& ctx) { return searchbuildname(ctx.searchwithavx2); }

}  // namespace fluid

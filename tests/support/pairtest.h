// The pair test written plainly, one candidate pair at a time, with the
// model's arithmetic as it reads: the oracle that the search's walks
// (sim/search/pairsearch.h) are held to, and a way to make records by hand.
#pragma once

#include "sim/world.h"

namespace fluid::testing {

// Tests one candidate pair; an accepted pair adds to both densities and
// leaves a record with `a`, after a's earlier records. Counts the test and
// the hit as the search does. Records made so are not laid out as the
// tiles need them: the relaxation that follows finds that and takes the
// whole grid as one tile.
void pairtest(world& w, point& a, point& b);

}  // namespace fluid::testing

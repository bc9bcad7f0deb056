// The neighbour search: every pair of particles closer than h, found cell
// by cell on the grid that integrate left, adds to both particles' density
// sums and leaves a record with its holder (what it leaves for the
// relaxation: searchresult.h). It knows the cells, the particles and their
// records, not the world they belong to: the step's phase
// (searchneighbors, step.h) hands it them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/parallel.h"
#include "sim/records.h"
#include "sim/scratch.h"
#include "sim/search/searchslots.h"
#include "sim/searchresult.h"
#include "sim/tiles.h"

namespace fluid {

// What a search reads and writes: the binned particles and their cells,
// the record store, and, by index, where integrate binned each particle
// and where it stood then (both may be empty: the search then takes
// nothing on trust); the slots and the block of working memory are its
// own, kept from step to step.
struct searchgrid {
    const std::vector<grid>& cells;
    pointarray& allpoints;
    std::int32_t lastpoint;
    recordstore& neighbors;
    const std::vector<std::uint16_t>& cellof;
    const std::vector<position>& positionof;
    detail::searchslots& slots;
    detail::scratch& workspace;
};

// Searches `g` on `pool`, the grid cut as `cut` says (every cut gives the
// same bits: tiles.h), in the AVX2 build when `withavx2`; adds the pairs
// offered and accepted to the counters.
void search(const searchgrid& g, parallelfor& pool, const tiling& cut, bool withavx2, std::uint64_t& pairtests,
            std::uint64_t& pairhits);
// The instructions the search runs on: "AVX2" (withavx2), "SSE2" (any
// x86-64) or "C++" (the plain build elsewhere).
const char* searchbuildname(bool withavx2);
// Whether this processor can take the search's AVX2 build (the default of
// stepcontext::searchwithavx2).
bool searchavx2supported();

}  // namespace fluid

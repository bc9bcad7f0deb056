// The neighbour search, the step's second phase: every pair of particles
// closer than h, found cell by cell on the grid that integrate left, adds
// to both particles' density sums and leaves a record with its holder
// (what it leaves for the relaxation: searchresult.h).
#pragma once

namespace fluid {

struct world;
struct stepcontext;

// Offers the grid's candidate pairs to the pair test, accumulating densities
// and writing neighbour records.
void searchneighbors(world& w, stepcontext& ctx);
// The instructions the search runs on in `ctx`: "AVX2", "SSE2" (any
// x86-64) or "C++" (the plain build elsewhere).
const char* searchpath(const stepcontext& ctx);
// Whether this processor can take the search's AVX2 build (the default of
// stepcontext::searchwithavx2).
bool searchavx2supported();

}  // namespace fluid

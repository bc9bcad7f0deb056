/*
 * Makes particles at rest and empty grid cells, and extends the particle storage block by block.
 */
#include "sim/records.h"

#include <memory>

namespace fluid {

point point::Create(std::int32_t& nextid, float x, float y) {
    point p;
    p.ID = nextid;
    p.x = x;
    p.y = y;
    p.ox = x;
    p.oy = y;
    p.sigma = 4.0f;
    p.beta = 3.0f;
    ++nextid;
    return p;
}

grid grid::Create(std::int32_t x, std::int32_t y) {
    grid g;
    g.x = x;
    g.y = y;
    return g;
}

void pointarray::append(const point& p) {
    // A block left from before clear() is used again; otherwise, at size 4096 with one block, 4096
    // >> 12 = 1 equals the block count, so a second is added.
    if ((size_ & (blocksize - 1)) == 0 && static_cast<std::size_t>(size_ >> blockbits) == blocks_.size())
        blocks_.push_back(std::make_unique<point[]>(blocksize));
    (*this)[size_] = p;
    ++size_;
}

}  // namespace fluid

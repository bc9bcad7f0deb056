#include "sim/records.h"

#include <algorithm>
#include <new>

#include "sim/searchresult.h"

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
    if ((size_ & (blocksize - 1)) == 0 && static_cast<std::size_t>(size_ >> blockbits) == blocks_.size())
        blocks_.push_back(std::make_unique<point[]>(blocksize));
    (*this)[size_] = p;
    ++size_;
}

void recordstore::grow() {
    if (capacity_ >= maxrecords) throw std::bad_alloc();
    const std::size_t more = capacity_ < 1024 ? 1024 : std::min(capacity_ * 2, maxrecords);
    // Left uninitialised: pages never written are never made resident.
    std::unique_ptr<storedrecord[]> bigger(new storedrecord[more]);
    std::copy(data_.get(), data_.get() + size_, bigger.get());
    data_ = std::move(bigger);
    capacity_ = more;
}

void recordstore::discard_and_resize(std::size_t n) {
    if (n > maxrecords) throw std::bad_alloc();
    if (n > capacity_) {
        data_.reset();
        // A quarter to spare for the next steps.
        const std::size_t room = std::min(n + n / 4, maxrecords);
        data_.reset(new storedrecord[room]);
        capacity_ = room;
    }
    size_ = n;
}

}  // namespace fluid

#include "sim/searchresult.h"

#include <algorithm>
#include <new>

namespace fluid {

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

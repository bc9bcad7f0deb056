// How the obstacles look, in the window, in pictures and on the page: every
// pixel whose centre lies within a shape (on its surface included) in the
// obstacles' grey (colour.h), under the particles.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/obstacles.h"

namespace fluid {

// The pixels of the shapes, each once, in ascending order of row (from the
// top of the window) then column: row * 1024 + column. Made again only when
// the shapes differ from the last ones asked for; `changed` tells whether
// they did.
class obstaclepixels {
public:
    const std::vector<std::int32_t>& of(const obstacleset& set, bool* changed = nullptr);

private:
    std::vector<obstacle> shapes_;
    std::vector<std::int32_t> pixels_;
};

// The pixels of one shape, added to `to` (unordered, perhaps repeating
// those of other shapes).
void shapepixels(const obstacle& o, std::vector<std::int32_t>& to);

}  // namespace fluid

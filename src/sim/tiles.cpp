#include "sim/tiles.h"

namespace fluid {

void tiling::cutinto(std::int32_t width, std::int32_t height) {
    width_ = std::clamp<std::int32_t>(width, 1, gridw + 1);
    height_ = std::clamp<std::int32_t>(height, 1, gridh + 1);
    tiles_.clear();
    // Whole tiles, the remainder added to the last one (never a sliver).
    const std::int32_t across = std::max<std::int32_t>(1, (gridw + 1) / width_);
    const std::int32_t down = std::max<std::int32_t>(1, (gridh + 1) / height_);
    for (std::int32_t i = 0; i < across; ++i) {
        for (std::int32_t j = 0; j < down; ++j) {
            tile t;
            t.c0 = i * width_;
            t.c1 = i + 1 == across ? gridw + 1 : (i + 1) * width_;
            t.r0 = j * height_;
            t.r1 = j + 1 == down ? gridh + 1 : (j + 1) * height_;
            tiles_.push_back(t);
        }
    }
    owner_.assign(static_cast<std::size_t>(cellcount), none);
    rim_.assign(static_cast<std::size_t>(cellcount), {});
    for (std::int32_t col = 0; col <= gridw; ++col) {
        for (std::int32_t row = 0; row <= gridh; ++row) {
            const auto c = static_cast<std::size_t>(cellindex(col, row));
            int readers = 0;
            for (std::size_t t = 0; t < tiles_.size(); ++t) {
                if (tiles_[t].holds(col, row)) owner_[c] = static_cast<std::uint16_t>(t);
                if (inrelaxrim(tiles_[t], col, row)) rim_[c][static_cast<std::size_t>(readers++)] = static_cast<std::uint16_t>(t);
            }
            rim_[c][static_cast<std::size_t>(readers)] = none;
        }
    }
}

const tiling& tiling::whole() {
    static const tiling one = [] {
        tiling t;
        t.cutinto(gridw + 1, gridh + 1);
        return t;
    }();
    return one;
}

const tiling& tiling::fine() {
    static const tiling cut = [] {
        tiling t;
        t.cutinto(finewidth, fineheight);
        return t;
    }();
    return cut;
}

}  // namespace fluid

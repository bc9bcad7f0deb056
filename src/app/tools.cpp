#include "app/tools.h"

#include <algorithm>
#include <cmath>

namespace fluid::app {

namespace {

constexpr toolrow rows[toolcount] = {
    {tool::pour, "pour", "Pour"},
    {tool::pullswirl, "pull", "Pull/swirl"},
    {tool::wall, "wall", "Wall"},
    {tool::disc, "disc", "Disc"},
    {tool::erase, "erase", "Erase"},
};

// The pointer's pixel kept in the window, where the shapes may lie.
float within(int v, float hi) { return std::clamp(static_cast<float>(v), 0.0f, hi); }

}  // namespace

const toolrow* toolrows() { return rows; }

const toolrow* toolofbutton(const std::string& id) {
    for (const toolrow& t : rows)
        if (id == std::string("tool-") + t.id) return &t;
    return nullptr;
}

std::optional<script::command> toolstate::made() const {
    script::command c;
    c.x = x0_;
    c.y = y0_;
    const double dx = static_cast<double>(x_) - x0_, dy = static_cast<double>(y_) - y0_;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < toolleast) return std::nullopt;
    if (current == tool::wall) {
        c.what = script::op::wall;
        c.x1 = x_;
        c.y1 = y_;
        c.size = toolthickness;
    } else if (current == tool::disc) {
        c.what = script::op::disc;
        c.size = std::min(static_cast<float>(length), discradiusmax);
    } else {
        return std::nullopt;
    }
    return c;
}

std::optional<obstacle> toolstate::dragged() const {
    if (!down_) return std::nullopt;
    const std::optional<script::command> c = made();
    if (!c) return std::nullopt;
    if (c->what == script::op::wall) return obstacle{c->x, c->y, c->x1, c->y1, c->size / 2};
    return obstacle{c->x, c->y, c->x, c->y, c->size};
}

std::optional<script::command> toolstate::frame(bool leftdown, int x, int y, const world& w) {
    const float px = within(x, obstaclexmax), py = within(y, obstacleymax);
    if (current == tool::erase) {
        down_ = false;
        if (!leftdown) return std::nullopt;
        for (const obstacle& o : w.obstacles.shapes()) {
            if (!touches(o, px, py)) continue;
            script::command c;
            c.what = script::op::erase;
            c.x = px;
            c.y = py;
            return c;
        }
        return std::nullopt;
    }
    if (current != tool::wall && current != tool::disc) {
        down_ = false;
        return std::nullopt;
    }
    if (leftdown) {
        if (!down_) {
            x0_ = px;
            y0_ = py;
        }
        down_ = true;
        x_ = px;
        y_ = py;
        return std::nullopt;
    }
    if (!down_) return std::nullopt;
    down_ = false;
    std::optional<script::command> c = made();
    if (c && w.obstacles.size() >= maxobstacles) return std::nullopt;
    return c;
}

}  // namespace fluid::app

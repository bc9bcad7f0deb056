/*
 * Turns the left button's state, frame by frame, into script commands that add or remove obstacles
 * and sources. toolstate::frame keeps where a drag began and where it last was, and on release
 * made builds the command from those two points. The previews call the same made while the button
 * is held, so they show what a release would give. Erase keeps no drag and answers at once from
 * the world's shapes and sources. The world is only read here until applytool carries a command
 * out.
 */
#include "app/tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "script/frame.h"

namespace fluid::app {

namespace {

// toolcount must match the rows: an unfilled row would have a null id, which toolofbutton cannot
// append to its prefix.
constexpr toolrow rows[toolcount] = {
    {tool::pour, "pour", "Pour"},
    {tool::pullswirl, "pull", "Pull/swirl"},
    {tool::wall, "wall", "Wall"},
    {tool::disc, "disc", "Disc"},
    {tool::erase, "erase", "Erase"},
    {tool::source, "source", "Source"},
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

// A drag's velocity component: sourcedrag pixels a pixel per step, within
// the sources' range.
float speedof(float from, float to) {
    // With sourcedrag at 10, a drag of 25 pixels to the right gives 2.5 pixels a step, if the
    // limit allows it.
    return std::clamp((to - from) / sourcedrag, -emitspeedmax, emitspeedmax);
}

std::optional<script::command> toolstate::made() const {
    script::command c;
    c.x = x0_;
    c.y = y0_;
    if (current == tool::source) {
        // A click is a source at rest: its particles fall from where it is.
        c.what = script::op::emit;
        c.x1 = speedof(x0_, x_);
        c.y1 = speedof(y0_, y_);
        c.n = sourcerate;
        return c;
    }
    const double dx = static_cast<double>(x_) - x0_, dy = static_cast<double>(y_) - y0_;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A drag from (100, 100) to (103, 104) has length 5, which passes the least of 2 and becomes a
    // disc's radius.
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
    if (!down_ || current == tool::source) return std::nullopt;
    const std::optional<script::command> c = made();
    if (!c) return std::nullopt;
    // The obstacle is a segment with a radius: a wall 8 thick gets 4, and a disc is a segment
    // whose ends coincide.
    if (c->what == script::op::wall) return obstacle{c->x, c->y, c->x1, c->y1, c->size / 2};
    return obstacle{c->x, c->y, c->x, c->y, c->size};
}

std::optional<emitter> toolstate::draggedsource() const {
    if (!down_ || current != tool::source) return std::nullopt;
    const std::optional<script::command> c = made();
    // made gives a value for every source drag, even one of no length, so c needs no test.
    return emitter{c->x, c->y, c->x1, c->y1, c->n};
}

std::optional<script::command> toolstate::frame(bool leftdown, int x, int y, const world& w) {
    const float px = within(x, obstaclexmax), py = within(y, obstacleymax);
    if (current == tool::erase) {
        down_ = false;
        if (!leftdown) return std::nullopt;
        script::command c;
        c.x = px;
        c.y = py;
        for (const obstacle& o : w.obstacles.shapes()) {
            if (!touches(o, px, py)) continue;
            c.what = script::op::erase;
            return c;
        }
        // The shapes first, a frame each: then the sources within reach.
        for (const emitter& e : w.emitters.sources()) {
            const double dx = static_cast<double>(e.x) - px, dy = static_cast<double>(e.y) - py;
            // Written as a negated <= so that a NaN distance is skipped too.
            if (!(dx * dx + dy * dy <= static_cast<double>(emitreach) * emitreach)) continue;
            c.what = script::op::stopemit;
            return c;
        }
        return std::nullopt;
    }
    if (current != tool::wall && current != tool::disc && current != tool::source) {
        // Choosing one of these tools drops a drag under way; a change among wall, disc and source
        // keeps its starting point.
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
    // The end point is that of the last frame with the button held; the pointer's place on release
    // is not used.
    std::optional<script::command> c = made();
    if (c && c->what == script::op::emit) return w.emitters.sources().size() >= maxemitters ? std::nullopt : c;
    if (c && w.obstacles.size() >= maxobstacles) return std::nullopt;
    return c;
}

void applytool(const script::command& c, world& w) {
    if (c.what == script::op::emit || c.what == script::op::stopemit) script::applyemitter(c, w);
    else script::applyobstacle(c, w);
}

std::string sourcetext(const emitter& e) {
    char text[96];
    std::snprintf(text, sizeof text, "source: %.1f, %.1f pixels a step (drag %g pixels for 1)",
                  static_cast<double>(e.vx), static_cast<double>(e.vy), static_cast<double>(sourcedrag));
    return text;
}

}  // namespace fluid::app

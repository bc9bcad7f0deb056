/*
 * Drives eventinput with a clock set by hand and a queue standing in for the window system's. An
 * event handed to later() reaches the input object only when a query makes it call the pump, which
 * it does once per clock reading, so a test must tick() between queueing and querying. Calling
 * keypressed and its like directly on the object skips the queue and needs no tick.
 */
#include "platform/eventinput.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using fluid::platform::eventinput;
namespace pf = fluid::platform;

// Sleeping only moves the reading forward and returns at once, so the time between two queries is
// exactly what a test sets.
class fakeclock final : public pf::clock {
public:
    std::uint32_t now() override { return now_; }
    void sleep(std::uint32_t ms) override { now_ += ms; }
    std::uint32_t now_ = 77;
};

// The window system's queue: events wait here until the input service pumps.
struct fixture {
    fakeclock clock;
    std::vector<std::function<void(eventinput&)>> queue;
    int pumps = 0;
    // The fixture's own address comes back as pump's self, so a fixture must stay where it was
    // built. The clock, queue and counter are declared earlier and so exist before the input
    // object does.
    eventinput in{clock, &fixture::pump, this};

    // Delivers the events in the order they were queued, then empties the queue so that each
    // arrives once. A queued event must not call later() itself: growing the vector would
    // invalidate the iterators of this loop.
    static void pump(void* self) {
        auto& f = *static_cast<fixture*>(self);
        ++f.pumps;
        for (auto& e : f.queue) e(f.in);
        f.queue.clear();
    }
    void later(std::function<void(eventinput&)> e) { queue.push_back(std::move(e)); }
    void tick() { ++clock.now_; }
};

TEST(eventinput, PressCountsOnceHoweverLongHeldAndHoweverOftenQueried) {
    fixture f;
    f.later([](eventinput& in) { in.keypressed(fluid::key_a); });
    f.tick();
    // The query first takes in the queued press, then returns the count and clears it, so the
    // zeros below show that repeats add nothing.
    EXPECT_EQ(f.in.keyhit(fluid::key_a), 1);
    for (int n = 0; n < 5; ++n) {
        // The keyboard repeats while the key is held; none of it is a press.
        f.later([](eventinput& in) { in.keypressed(fluid::key_a); });
        f.tick();
        EXPECT_EQ(f.in.keyhit(fluid::key_a), 0);
        // No tick since keyhit: this reads the state that query's pump has already brought in.
        EXPECT_EQ(f.in.keydown(fluid::key_a), 1);
    }
    f.later([](eventinput& in) { in.keyreleased(fluid::key_a); });
    f.tick();
    EXPECT_EQ(f.in.keydown(fluid::key_a), 0);
    EXPECT_EQ(f.in.keyhit(fluid::key_a), 0);
}

TEST(eventinput, HitsBetweenQueriesAddUpAndTheQueryClearsThem) {
    fixture f;
    // The release in each round is what makes the next press count; without it the second and
    // third would be repeats and the total 1 instead of 3.
    for (int n = 0; n < 3; ++n) {
        f.in.keypressed(fluid::key_space);
        f.in.keyreleased(fluid::key_space);
    }
    EXPECT_EQ(f.in.keydown(fluid::key_space), 0);
    EXPECT_EQ(f.in.keyhit(fluid::key_space), 3);
    EXPECT_EQ(f.in.keyhit(fluid::key_space), 0);
    // Each key keeps its own count.
    f.in.keypressed(fluid::key_escape);
    EXPECT_EQ(f.in.keyhit(fluid::key_space), 0);
    EXPECT_EQ(f.in.keyhit(fluid::key_escape), 1);
}

TEST(eventinput, FocusChangeClearsEveryTableBothWays) {
    fixture f;
    f.in.keypressed(fluid::key_a);
    f.in.keypressed(fluid::key_space);
    f.in.buttonpressed(fluid::button_left);
    f.in.buttonpressed(fluid::button_right);
    f.in.focuschanged();  // lost
    EXPECT_EQ(f.in.keydown(fluid::key_a), 0);
    EXPECT_EQ(f.in.keyhit(fluid::key_space), 0);
    EXPECT_EQ(f.in.buttondown(fluid::button_left), 0);
    EXPECT_EQ(f.in.buttondown(fluid::button_right), 0);

    // Pressed while away (the system would not tell us), then regained: a
    // key still physically held counts only when pressed anew.
    f.in.keypressed(fluid::key_a);
    f.in.buttonpressed(fluid::button_left);
    f.in.focuschanged();  // regained
    EXPECT_EQ(f.in.keydown(fluid::key_a), 0);
    EXPECT_EQ(f.in.keyhit(fluid::key_a), 0);
    EXPECT_EQ(f.in.buttondown(fluid::button_left), 0);
    // A late second release from the system harms nothing.
    f.in.keyreleased(fluid::key_a);
    // The focus change left the key up, so this press is a new one and gives one hit.
    f.in.keypressed(fluid::key_a);
    EXPECT_EQ(f.in.keydown(fluid::key_a), 1);
    EXPECT_EQ(f.in.keyhit(fluid::key_a), 1);
}

TEST(eventinput, EventsAreTakenInAtMostOncePerMillisecond) {
    fixture f;
    // The clock stands still through all 2000 queries, so only the first of them pumps.
    for (int n = 0; n < 1000; ++n) {
        f.in.pointerx();
        f.in.pointery();
    }
    EXPECT_EQ(f.pumps, 1);  // the first query always takes events in

    // An event that arrives within the same millisecond waits for the next one.
    f.later([](eventinput& in) { in.pointermoved(10, 20); });
    // Still 0: the move is queued, but the clock has not advanced since the last pump.
    EXPECT_EQ(f.in.pointerx(), 0);
    f.tick();
    EXPECT_EQ(f.in.pointerx(), 10);
    EXPECT_EQ(f.in.pointery(), 20);
    EXPECT_EQ(f.pumps, 2);

    // Every kind of query takes events in.
    const std::vector<std::function<int(eventinput&)>> queries = {
        [](eventinput& in) { return in.keyhit(fluid::key_escape); },
        [](eventinput& in) { return in.keydown(fluid::key_a); },
        [](eventinput& in) { return in.buttondown(fluid::button_left); },
        [](eventinput& in) { return in.pointerx(); },
        [](eventinput& in) { return in.pointery(); },
    };
    for (const auto& q : queries) {
        const int before = f.pumps;
        f.tick();
        q(f.in);
        EXPECT_EQ(f.pumps, before + 1);
    }
    // Across the wrap of the clock, too.
    f.clock.now_ = 0xFFFFFFFFu;
    f.in.keydown(fluid::key_a);
    f.clock.now_ = 0;
    const int before = f.pumps;
    f.in.keydown(fluid::key_a);
    EXPECT_EQ(f.pumps, before + 1);
}

TEST(eventinput, PointerIsWholePixelsAndMayLieOutsideTheClientArea) {
    struct row {
        double x, y;
        int px, py;
    };
    fixture f;
    EXPECT_EQ(f.in.pointerx(), 0);
    EXPECT_EQ(f.in.pointery(), 0);
    // Fractions round down, not towards zero: -0.5 becomes -1, where truncation would give 0 and
    // put a pointer just outside the left edge inside it.
    for (const row& r : {row{300, 200, 300, 200}, row{300.75, 200.25, 300, 200}, row{-0.5, -12, -1, -12},
                         row{-250, 900, -250, 900}, row{1500.9, 767.99, 1500, 767}}) {
        f.in.pointermoved(r.x, r.y);
        EXPECT_EQ(f.in.pointerx(), r.px) << r.x;
        EXPECT_EQ(f.in.pointery(), r.py) << r.y;
    }
}

TEST(eventinput, ButtonsAreSeparateAndOutOfRangeCodesAreIgnored) {
    fixture f;
    f.in.buttonpressed(fluid::button_right);
    EXPECT_EQ(f.in.buttondown(fluid::button_left), 0);
    EXPECT_EQ(f.in.buttondown(fluid::button_right), 1);
    f.in.buttonreleased(fluid::button_right);
    EXPECT_EQ(f.in.buttondown(fluid::button_right), 0);
    // -1 and 256 lie just either side of 0 to 255. Presses with such codes are dropped, and the
    // queries answer 0.
    for (int bad : {-1, 256, 100000}) {
        f.in.keypressed(bad);
        f.in.buttonpressed(bad);
        EXPECT_EQ(f.in.keyhit(bad), 0);
        EXPECT_EQ(f.in.keydown(bad), 0);
        EXPECT_EQ(f.in.buttondown(bad), 0);
    }
}

}  // namespace

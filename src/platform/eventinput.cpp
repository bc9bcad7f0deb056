/*
 * Turns window events into tables that can be polled. Each query first calls takeevents, which
 * runs the pump unless the clock still shows the reading of the last run. The pump's events come
 * back through keypressed, pointermoved and the like, and the query then reads the updated tables.
 * State queries leave the tables as they are, while the counting ones and taketyped hand over what
 * has gathered and clear it.
 */
#include "platform/eventinput.h"

#include <cmath>
#include <limits>

namespace fluid::platform {

namespace {
bool validkey(int key) { return key >= 0 && key < eventinput::keycount; }
bool validbutton(int button) { return button >= 0 && button < eventinput::buttoncount; }

// Whole pixels, rounded down so that a position just left of or above the
// client area is negative rather than 0.
int wholepixel(double v) {
    // NaN, unequal even to itself, becomes 0, and the limits below clamp the rest: converting a
    // double outside int's range is undefined. -0.5 gives -1.
    if (!(v == v)) return 0;
    const double f = std::floor(v);
    if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(f);
}
}  // namespace

eventinput::eventinput(clock& c, pumpfn pump, void* context) : clock_(c), pump_(pump), context_(context) {}

void eventinput::takeevents() {
    const std::uint32_t now = clock_.now();
    // pumped_ lets the first call through even if the clock reads 0, lastpump_'s starting value.
    if (pumped_ && now == lastpump_) return;
    pumped_ = true;
    lastpump_ = now;
    if (pump_ != nullptr) pump_(context_);
}

int eventinput::keyhit(int key) {
    takeevents();
    if (!validkey(key)) return 0;
    const int n = hits_[key];
    hits_[key] = 0;
    return n;
}

int eventinput::keydown(int key) {
    takeevents();
    return validkey(key) ? down_[key] : 0;
}

int eventinput::buttondown(int button) {
    takeevents();
    return validbutton(button) ? buttons_[button] : 0;
}

int eventinput::pointerx() {
    takeevents();
    return px_;
}

int eventinput::pointery() {
    takeevents();
    return py_;
}

void eventinput::keypressed(int key) {
    // A held key counts one hit until keyreleased or focuschanged clears down_.
    if (!validkey(key) || down_[key] != 0) return;
    down_[key] = 1;
    ++hits_[key];
    // Ctrl's state as the press found it: a chord typed faster than a frame
    // is up again when the frame looks.
    if (down_[0xA2] != 0 || down_[0xA3] != 0) ++ctrlhits_[key];
}

int eventinput::ctrlhit(int key) {
    takeevents();
    if (!validkey(key)) return 0;
    const int n = ctrlhits_[key];
    ctrlhits_[key] = 0;
    return n;
}

void eventinput::keyreleased(int key) {
    if (validkey(key)) down_[key] = 0;
}

void eventinput::buttonpressed(int button) {
    if (!validbutton(button)) return;
    buttons_[button] = 1;
    if (presses_[button] < std::numeric_limits<int>::max()) ++presses_[button];
}

int eventinput::buttonpresses(int button) {
    takeevents();
    if (!validbutton(button)) return 0;
    const int n = presses_[button];
    presses_[button] = 0;
    return n;
}

void eventinput::buttonreleased(int button) {
    if (validbutton(button)) buttons_[button] = 0;
}

void eventinput::pointermoved(double x, double y) {
    px_ = wholepixel(x);
    py_ = wholepixel(y);
}

void eventinput::focuschanged() {
    // Typed characters still waiting and the pointer's position are kept.
    down_.fill(0);
    hits_.fill(0);
    ctrlhits_.fill(0);
    buttons_.fill(0);
    presses_.fill(0);
}

void eventinput::typed(unsigned codepoint) {
    // With typedmost characters waiting, further ones are dropped until taketyped empties the
    // list.
    if (typed_.size() < typedmost) typed_.push_back(codepoint);
}

std::vector<unsigned> eventinput::taketyped() {
    takeevents();
    std::vector<unsigned> t;
    t.swap(typed_);
    return t;
}

}  // namespace fluid::platform

#include "script/recorder.h"

#include <algorithm>

#include "platform/system.h"
#include "script/writer.h"

namespace fluid::script {

namespace {

command oneof(op what) {
    command c;
    c.what = what;
    return c;
}

command keycommand(op what, key which) {
    command c = oneof(what);
    c.which = which;
    return c;
}

}  // namespace

recordinput::recordinput(input& from, platform::clock& c, platform::recordfile& to)
    : from_(from), clock_(c), to_(to), lastflush_(c.now()) {
    moves_.push_back(move{0, {0, 0}});
    // The session begins where the window does: the start scene made with
    // the generator's first draws.
    to_.line(writeline(oneof(op::recording)));
    to_.line(writeline(oneof(op::start)));
}

recordinput::recordinput(input& from, platform::clock& c, platform::recordfile& to,
                         const std::vector<command>& startlines)
    : from_(from), clock_(c), to_(to), lastflush_(c.now()) {
    moves_.push_back(move{0, {0, 0}});
    to_.line(writeline(oneof(op::recording)));
    for (const command& line : startlines) to_.line(writeline(line));
}

recordinput::recordinput(input& from, platform::clock& c, platform::recordfile& to, const std::string& text,
                         std::int64_t frames, const scriptedinput& held)
    : from_(from), clock_(c), to_(to), lastflush_(c.now()), a_(held.adown), left_(held.leftdown),
      right_(held.rightdown), pointer_{held.px, held.py} {
    moves_.push_back(move{0, {held.px, held.py}});
    if (!text.empty()) to_.line(text.back() == '\n' ? text.substr(0, text.size() - 1) : text, frames);
}

int recordinput::keyhit(int key) {
    const int n = from_.keyhit(key);
    if (key == key_escape) escapes_ += n;
    if (key == key_space) spaces_ += n;
    return n;
}

int recordinput::keydown(int key) {
    const int v = from_.keydown(key);
    if (key == key_a) newa_ = v != 0 ? 1 : 0;
    return v;
}

int recordinput::buttondown(int button) {
    const int v = from_.buttondown(button);
    if (button == button_left) newleft_ = v != 0 ? 1 : 0;
    if (button == button_right) newright_ = v != 0 ? 1 : 0;
    return v;
}

int recordinput::pointerx() {
    const int v = from_.pointerx();
    reading(0, v);
    return v;
}

int recordinput::pointery() {
    const int v = from_.pointery();
    reading(1, v);
    return v;
}

// A reading that finds the pointer where the script has it needs nothing.
// One that finds it elsewhere is a move; it goes into the last move when no
// reading of its axis came since that one (the replay's readings up to here
// are the same either way), else it is a new move from this reading on.
void recordinput::reading(int axis, int value) {
    ++readings_;
    move& last = moves_.back();
    if (value != last.pos[axis]) {
        if (seen_[axis]) {
            move next{readings_, {last.pos[0], last.pos[1]}};
            next.pos[axis] = value;
            moves_.push_back(next);
            seen_[0] = seen_[1] = false;
        } else {
            last.pos[axis] = value;
        }
    }
    seen_[axis] = true;
}

void recordinput::writeframes() {
    // One `frames` line takes at most 2147483647 of them.
    while (pendingframes_ > 0) {
        command c = oneof(op::frames);
        c.n = static_cast<std::int32_t>(std::min<std::int64_t>(pendingframes_, INT32_MAX));
        to_.line(writeline(c), c.n);
        pendingframes_ -= c.n;
    }
}

void recordinput::control(op what) { controls_.push_back(oneof(what)); }

void recordinput::showview(view v) {
    command c = oneof(op::view);
    c.shown = v;
    controls_.push_back(c);
}

void recordinput::control(const command& c) { controls_.push_back(c); }

void recordinput::setting(const command& c) { settings_.push_back(c); }

void recordinput::line(const command& c) { controls_.push_back(c); }

void recordinput::endframe() {
    std::vector<command> lines = controls_;
    lines.insert(lines.end(), settings_.begin(), settings_.end());
    auto holdline = [&lines](int& state, int now, key which) {
        if (now < 0 || now == state) return;
        lines.push_back(keycommand(now != 0 ? op::hold : op::release, which));
        state = now;
    };
    holdline(a_, newa_, key::a);
    holdline(left_, newleft_, key::left);
    holdline(right_, newright_, key::right);
    for (int i = 0; i < spaces_; ++i) lines.push_back(keycommand(op::hit, key::space));
    for (int i = 0; i < escapes_; ++i) lines.push_back(keycommand(op::hit, key::escape));
    for (const move& m : moves_) {
        if (m.at == 0 && m.pos[0] == pointer_[0] && m.pos[1] == pointer_[1]) continue;
        command c = oneof(op::pointer);
        c.px = m.pos[0];
        c.py = m.pos[1];
        // A frame reads the pointer twice a particle, and a few times to
        // pour: a reading past 2^31 - 1 would need over a billion particles.
        c.at = static_cast<std::int32_t>(m.at);
        lines.push_back(c);
    }
    pointer_[0] = moves_.back().pos[0];
    pointer_[1] = moves_.back().pos[1];

    if (!lines.empty()) {
        writeframes();
        for (const command& c : lines) to_.line(writeline(c));
    }
    ++pendingframes_;

    controls_.clear();
    settings_.clear();
    escapes_ = spaces_ = 0;
    newa_ = newleft_ = newright_ = -1;
    moves_.assign(1, move{0, {pointer_[0], pointer_[1]}});
    seen_[0] = seen_[1] = false;
    readings_ = 0;

    const std::uint32_t now = clock_.now();
    if (platform::msbetween(lastflush_, now) >= flushevery) {
        lastflush_ = now;
        writeframes();
        to_.flush();
    }
}

bool recordinput::finish() {
    writeframes();
    return to_.flush();
}

}  // namespace fluid::script

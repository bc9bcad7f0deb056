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

recordinput::recordinput(input& from, platform::clock& c, platform::recordfile* to)
    : recordinput(from, c, to, {oneof(op::start)}) {}

// The session begins where the window does: by default the start scene made
// with the generator's first draws.
recordinput::recordinput(input& from, platform::clock& c, platform::recordfile* to,
                         const std::vector<command>& startlines)
    : from_(from), clock_(c), to_(to), lastflush_(c.now()) {
    moves_.push_back(move{0, {0, 0}});
    both(oneof(op::recording));
    for (const command& line : startlines) both(line);
}

void recordinput::both(const command& c) {
    const std::string text = writeline(c);
    if (to_) to_->line(text);
    kept_ += text + '\n';
}

recordinput::recordinput(input& from, platform::clock& c, platform::recordfile* to, const std::string& text,
                         std::int64_t frames, const scriptedinput& held, bool paused, view shown)
    : from_(from), clock_(c), to_(to), lastflush_(c.now()), paused_(paused), view_(shown), a_(held.adown),
      left_(held.leftdown), right_(held.rightdown), pointer_{held.px, held.py} {
    moves_.push_back(move{0, {held.px, held.py}});
    if (text.empty()) return;
    const bool ended = text.back() == '\n';
    if (to_) to_->line(ended ? text.substr(0, text.size() - 1) : text, frames);
    kept_ = ended ? text : text + '\n';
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

namespace {
// `frames` lines for `n` frames: one takes at most 2147483647 of them.
template <typename each>
void framelines(std::int64_t& n, each write) {
    while (n > 0) {
        command c = oneof(op::frames);
        c.n = static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
        write(c);
        n -= c.n;
    }
}
}  // namespace

void recordinput::writeframes() {
    if (to_ == nullptr) {
        pendingframes_ = 0;
        return;
    }
    framelines(pendingframes_, [this](const command& c) { to_->line(writeline(c), c.n); });
}

void recordinput::control(op what) {
    controls_.push_back(oneof(what));
    if (what == op::pause || what == op::resume) paused_ = what == op::pause;
}

void recordinput::showview(view v) {
    command c = oneof(op::view);
    c.shown = v;
    controls_.push_back(c);
    view_ = v;
}

void recordinput::startover(const std::vector<command>& box) {
    // Called after its line: the pause and the view are as the lines
    // before it left them.
    cut_ = cut{controls_.empty() ? 0 : controls_.size() - 1, paused_, view_, box};
}

std::string recordinput::headof(const cut& c) const {
    std::vector<command> head = {oneof(op::recording)};
    if (c.shown != view::squares) {
        command v = oneof(op::view);
        v.shown = c.shown;
        head.push_back(v);
    }
    if (c.paused) head.push_back(oneof(op::pause));
    // The input as the frame found it: a replay's starts up and at (0, 0).
    if (a_ != 0) head.push_back(keycommand(op::hold, key::a));
    if (left_ != 0) head.push_back(keycommand(op::hold, key::left));
    if (right_ != 0) head.push_back(keycommand(op::hold, key::right));
    if (pointer_[0] != 0 || pointer_[1] != 0) {
        command p = oneof(op::pointer);
        p.px = pointer_[0];
        p.py = pointer_[1];
        head.push_back(p);
    }
    head.insert(head.end(), c.box.begin(), c.box.end());
    std::string text;
    for (const command& line : head) text += writeline(line) + '\n';
    return text;
}

std::string recordinput::kept() const {
    std::string text = kept_;
    std::int64_t n = keptframes_;
    framelines(n, [&text](const command& c) { text += writeline(c) + '\n'; });
    return text;
}

void recordinput::control(const command& c) { controls_.push_back(c); }

void recordinput::setting(const command& c) { settings_.push_back(c); }

void recordinput::line(const command& c) { controls_.push_back(c); }

void recordinput::endframe() {
    std::vector<command> lines = controls_;
    lines.insert(lines.end(), settings_.begin(), settings_.end());
    // The held input as the frame found it, for a kept script that starts
    // over in it.
    const std::string head = cut_ ? headof(*cut_) : std::string();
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
        if (to_)
            for (const command& c : lines) to_->line(writeline(c));
        if (!cut_) {
            framelines(keptframes_, [this](const command& c) { kept_ += writeline(c) + '\n'; });
            for (const command& c : lines) kept_ += writeline(c) + '\n';
        }
    }
    if (cut_) {
        kept_ = head;
        keptframes_ = 0;
        for (std::size_t i = cut_->at + 1; i < lines.size(); ++i) kept_ += writeline(lines[i]) + '\n';
    }
    ++pendingframes_;
    ++keptframes_;
    cut_.reset();

    controls_.clear();
    settings_.clear();
    escapes_ = spaces_ = 0;
    newa_ = newleft_ = newright_ = -1;
    moves_.assign(1, move{0, {pointer_[0], pointer_[1]}});
    seen_[0] = seen_[1] = false;
    readings_ = 0;

    if (to_ == nullptr) return;
    const std::uint32_t now = clock_.now();
    if (platform::msbetween(lastflush_, now) >= flushevery) {
        lastflush_ = now;
        writeframes();
        to_->flush();
    }
}

bool recordinput::finish() {
    writeframes();
    return to_ == nullptr || to_->flush();
}

}  // namespace fluid::script

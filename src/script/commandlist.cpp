#include "script/commandlist.h"

#include <cstring>

namespace fluid::script {

// A command is its op in one byte, the top bit set when its optional values
// are there; its line as the distance from the line before, zigzagged (0,
// -1, 1, -2 ... as 0, 1, 2, 3 ...) and written in base 128 (7 bits a byte,
// low ones first, the top bit set on all but the last); then the values its
// row reads, in the row's order: a coordinate as its float's or double's
// bits (4 or 8 bytes, low first), an integer zigzagged in base 128, a key
// as its index, a file name as its length in base 128 and its bytes; a word
// or a format, which has one spelling, as nothing.

namespace {
constexpr unsigned char optionalgiven = 0x80;

std::uint64_t zigzag(std::int64_t v) {
    return v < 0 ? (static_cast<std::uint64_t>(-(v + 1)) << 1) | 1u : static_cast<std::uint64_t>(v) << 1;
}
std::int64_t unzigzag(std::uint64_t u) {
    return (u & 1u) != 0 ? -static_cast<std::int64_t>(u >> 1) - 1 : static_cast<std::int64_t>(u >> 1);
}

// How many of the row's values a command holds.
std::size_t valuesheld(const commanddef& d, bool optional) { return optional ? d.count : d.required; }

// Whether the optional group of `c` was given: a command read from a script
// has it exactly when a value of the group set its field or its flag away
// from the default.
bool optionalof(const commanddef& d, const command& c) {
    const command plain;
    for (std::size_t i = d.required; i < d.count; ++i) {
        const value& v = d.values[i];
        if (v.given != nullptr && c.*v.given) return true;
        if (v.single != nullptr && std::memcmp(&(c.*v.single), &(plain.*v.single), sizeof(float)) != 0) return true;
        if (v.exact != nullptr && std::memcmp(&(c.*v.exact), &(plain.*v.exact), sizeof(double)) != 0) return true;
        if (v.whole != nullptr && c.*v.whole != plain.*v.whole) return true;
        if (v.which != nullptr && c.*v.which != plain.*v.which) return true;
        if (v.text != nullptr && !(c.*v.text).empty()) return true;
    }
    return false;
}
}  // namespace

commandlist::commandlist(const std::vector<command>& all) {
    for (const command& c : all) push_back(c);
}

void commandlist::put(unsigned char b) {
    if (used_ == blocks_.size() * blocksize) blocks_.push_back(std::make_unique<unsigned char[]>(blocksize));
    blocks_[used_ / blocksize][used_ % blocksize] = b;
    ++used_;
}

void commandlist::putnumber(std::uint64_t v) {
    while (v >= 0x80) {
        put(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    put(static_cast<unsigned char>(v));
}

void commandlist::push_back(const command& c) {
    const commanddef& d = definition(c.what);
    const bool optional = d.count > d.required && optionalof(d, c);
    static_assert(sizeof(op) <= sizeof(int), "an op fits an int");
    put(static_cast<unsigned char>(static_cast<unsigned>(c.what) | (optional ? optionalgiven : 0u)));
    putnumber(zigzag(static_cast<std::int64_t>(c.line) - lastline_));
    lastline_ = c.line;
    auto putbits = [this](const void* from, std::size_t n) {
        unsigned char bytes[8];
        std::memcpy(bytes, from, n);
        for (std::size_t i = 0; i < n; ++i) put(bytes[i]);
    };
    for (std::size_t i = 0; i < valuesheld(d, optional); ++i) {
        const value& v = d.values[i];
        switch (v.what) {
            case value::kind::coord:
                if (v.single != nullptr) putbits(&(c.*v.single), sizeof(float));
                if (v.exact != nullptr) putbits(&(c.*v.exact), sizeof(double));
                break;
            case value::kind::integer:
                putnumber(zigzag(c.*v.whole));
                break;
            case value::kind::keyname:
                put(static_cast<unsigned char>(c.*v.which));
                break;
            case value::kind::viewname:
                put(static_cast<unsigned char>(c.*v.shown));
                break;
            case value::kind::setting:
                putbits(&(c.*v.single), sizeof(float));
                break;
            case value::kind::word:
            case value::kind::format:
                break;
            case value::kind::file: {
                const std::string& text = c.*v.text;
                putnumber(text.size());
                for (const char ch : text) put(static_cast<unsigned char>(ch));
                break;
            }
        }
    }
    ++count_;
}

void commandlist::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = count_ = 0;
    lastline_ = 0;
}

unsigned char commandlist::cursor::byte() {
    const unsigned char b = list_->blocks_[at_ / blocksize][at_ % blocksize];
    ++at_;
    return b;
}

bool commandlist::cursor::next(command& c) {
    if (read_ == list_->count_) return false;
    auto number = [this] {
        std::uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            const unsigned char b = byte();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return v;
        }
    };
    auto bits = [this](void* to, std::size_t n) {
        unsigned char bytes[8];
        for (std::size_t i = 0; i < n; ++i) bytes[i] = byte();
        std::memcpy(to, bytes, n);
    };
    const unsigned char head = byte();
    const bool optional = (head & optionalgiven) != 0;
    std::string path = std::move(c.path);  // its memory, for the next picture's name
    c = command();
    c.what = static_cast<op>(head & ~optionalgiven);
    line_ = static_cast<int>(line_ + unzigzag(number()));
    c.line = line_;
    const commanddef& d = definition(c.what);
    for (std::size_t i = 0; i < valuesheld(d, optional); ++i) {
        const value& v = d.values[i];
        switch (v.what) {
            case value::kind::coord:
                if (v.single != nullptr) bits(&(c.*v.single), sizeof(float));
                if (v.exact != nullptr) bits(&(c.*v.exact), sizeof(double));
                break;
            case value::kind::integer:
                c.*v.whole = static_cast<std::int32_t>(unzigzag(number()));
                break;
            case value::kind::keyname:
                c.*v.which = static_cast<key>(byte());
                break;
            case value::kind::viewname:
                c.*v.shown = static_cast<view>(byte());
                break;
            case value::kind::setting:
                bits(&(c.*v.single), sizeof(float));
                break;
            case value::kind::word:
            case value::kind::format:
                break;
            case value::kind::file: {
                path.resize(static_cast<std::size_t>(number()));
                for (char& ch : path) ch = static_cast<char>(byte());
                c.*v.text = std::move(path);
                break;
            }
        }
        if (v.given != nullptr) c.*v.given = true;
    }
    ++read_;
    return true;
}

std::int64_t framesof(const commandlist& script) {
    std::int64_t frames = 0;
    bool escape = false;
    command c;
    for (commandlist::cursor at = script.begin(); at.next(c);) {
        if (c.what == op::hit && c.which == key::escape) escape = true;
        if (c.what == op::frames && c.n > 0) {
            if (escape) break;  // that frame ends the run without a step
            frames += c.n;
        }
    }
    return frames;
}

}  // namespace fluid::script

#include "script/link.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

namespace fluid::script {

namespace {

constexpr std::string_view version = "v1";

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of a base64url character, or -1.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

std::uint32_t crcof(std::string_view text) {
    // zlib takes at most 2^32 - 1 bytes a call; a link's text is far less.
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

std::string hex8(std::uint32_t v) {
    char s[9];
    std::snprintf(s, sizeof s, "%08x", static_cast<unsigned>(v));
    return s;
}

// How a character of the link is shown in a message.
std::string shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
    char s[8];
    std::snprintf(s, sizeof s, "0x%02x", u);
    return s;
}

bool bad(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

// A field of decimal digits (no sign, no leading zero but for 0 itself)
// no greater than `most`.
bool readcount(std::string_view field, std::size_t most, std::size_t& value) {
    if (field.empty() || field.size() > 12 || (field.size() > 1 && field[0] == '0')) return false;
    value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value <= most;
}

// The data's bytes from base64url without padding; `at` is where the data
// begins in the fragment, for messages. `clean`: the bits of the last
// character beyond the last byte are zero, as in a link made whole.
bool frombase64(std::string_view data, std::size_t at, std::string& bytes, bool& clean, std::string& why) {
    if (data.size() % 4 == 1) return bad(why, "the link is cut: its data ends within a character's bits");
    bytes.reserve(data.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int v = sextet(data[i]);
        if (v < 0)
            return bad(why, "the link has " + shown(data[i]) + " at character " + std::to_string(at + i + 1) +
                                ", which base64url has not");
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<char>((bits >> held) & 0xffu));
        }
    }
    clean = (bits & ((1u << held) - 1)) == 0;
    return true;
}

// The deflated data inflated: exactly `length` bytes, and nothing after
// the deflate stream's end.
bool inflated(const std::string& data, std::size_t length, std::string& text, std::string& why) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        if (z.msg == nullptr) throw std::bad_alloc();
        return bad(why, std::string("cannot inflate the link: ") + z.msg);
    }
    // One byte beyond the length declared: a stream that would give more
    // stops there, so no link inflates to more than linktextcap + 1 bytes.
    text.resize(length + 1);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t made = text.size() - z.avail_out;
    const std::size_t left = z.avail_in;
    const std::string message = z.msg != nullptr ? z.msg : "";
    inflateEnd(&z);
    text.resize(made);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status == Z_DATA_ERROR || status == Z_STREAM_ERROR || status == Z_NEED_DICT)
        return bad(why, "the link is damaged or altered: its data is not deflated data (" + message + ")");
    if (made > length)
        return bad(why, "the link is damaged or altered: its data holds more than the " + std::to_string(length) +
                            " bytes it declares");
    if (status != Z_STREAM_END)
        return bad(why, "the link is cut: its data ends after " + std::to_string(made) + " of the " +
                            std::to_string(length) + " bytes it declares");
    if (left != 0) return bad(why, "the link is damaged or altered: its data goes on after the script's end");
    if (made < length)
        return bad(why, "the link is damaged or altered: its data holds " + std::to_string(made) + " bytes, not the " +
                            std::to_string(length) + " it declares");
    return true;
}

bool readfragment(std::string_view link, std::string& text, std::string& why) {
    // A whole URL: its fragment. Spaces and line ends around the link (a
    // file's last line end, a paste) are not the link's.
    const std::size_t hash = link.find('#');
    if (hash != std::string_view::npos) link.remove_prefix(hash + 1);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!link.empty() && space(link.front())) link.remove_prefix(1);
    while (!link.empty() && space(link.back())) link.remove_suffix(1);
    if (link.empty()) return bad(why, "the link is empty: it holds no script");
    if (link.size() > linkfragmentcap)
        return bad(why, "the link is " + std::to_string(link.size()) + " characters long, more than the " +
                            std::to_string(linkfragmentcap) + " a link of at most " + std::to_string(linktextcap) +
                            " bytes of script takes");

    // The fields before the data.
    std::string_view fields[3];
    std::size_t at = 0;
    for (std::string_view& f : fields) {
        const std::size_t dot = link.find('.', at);
        if (dot == std::string_view::npos) {
            if (&f == &fields[0] && link.substr(0, 1) != "v")
                return bad(why, "the link is not a fluid2d link: it should begin '" + std::string(version) + ".'");
            return bad(why, "the link is cut: it ends before its data");
        }
        f = link.substr(at, dot - at);
        at = dot + 1;
    }
    if (fields[0] != version) {
        if (fields[0].substr(0, 1) == "v")
            return bad(why, "the link is of version '" + std::string(fields[0]) + "', which this fluid2d cannot read" +
                                " (it reads '" + std::string(version) + "')");
        return bad(why, "the link is not a fluid2d link: it should begin '" + std::string(version) + ".'");
    }
    std::size_t length = 0;
    if (!readcount(fields[1], SIZE_MAX, length))
        return bad(why, "the link's length '" + std::string(fields[1]) + "' is not a whole number of bytes");
    if (length > linktextcap)
        return bad(why, "the link's script would be " + std::to_string(length) + " bytes, more than the " +
                            std::to_string(linktextcap) + " a link may hold");
    if (fields[2].size() != 8 ||
        fields[2].find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return bad(why, "the link's checksum '" + std::string(fields[2]) + "' is not 8 lower-case hex digits");
    const std::string_view data = link.substr(at);
    if (data.empty()) return bad(why, "the link is cut: it holds no data");

    std::string bytes;
    bool clean = false;
    if (!frombase64(data, at, bytes, clean, why) || !inflated(bytes, length, text, why)) return false;
    const std::string crc = hex8(crcof(text));
    if (crc != fields[2])
        return bad(why, "the link is damaged or altered: its script's checksum is " + crc + ", not the " +
                            std::string(fields[2]) + " it declares");
    // A cut link is told by its data's end first; a whole one ends clean.
    if (!clean) return bad(why, "the link is damaged or altered: its last character is not one it can end with");
    return true;
}

}  // namespace

std::string makelink(std::string_view text) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    std::string bytes(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(bytes.data());
    z.avail_out = static_cast<uInt>(bytes.size());
    // deflateBound's room takes the whole stream in one call.
    const int status = deflate(&z, Z_FINISH);
    bytes.resize(bytes.size() - z.avail_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::bad_alloc();

    std::string link = std::string(version) + "." + std::to_string(text.size()) + "." + hex8(crcof(text)) + ".";
    link.reserve(link.size() + (bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char b : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(b);
        held += 8;
        while (held >= 6) {
            held -= 6;
            link.push_back(alphabet[(bits >> held) & 63u]);
        }
    }
    if (held > 0) link.push_back(alphabet[(bits << (6 - held)) & 63u]);
    return link;
}

linkresult readlink(std::string_view link, std::string& text, std::string& why) {
    text.clear();
    try {
        if (readfragment(link, text, why)) return linkresult::ok;
        text.clear();
        return linkresult::bad;
    } catch (const std::bad_alloc&) {
        text.clear();
        text.shrink_to_fit();
        why = "out of memory";
        return linkresult::outofmemory;
    }
}

}  // namespace fluid::script

// Links: a script made into a link reads back to the byte, and a link that
// is not whole, not ours or altered is refused with what is wrong, its
// script left empty.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "script/link.h"

namespace fluid::script {
namespace {

std::string readback(const std::string& link) {
    // A failed read is reported but does not stop the test; the caller's comparison then fails as
    // well.
    std::string text, why;
    EXPECT_EQ(readlink(link, text, why), linkresult::ok) << why;
    return text;
}

// `bytes` deflated raw, as a link's data is, in base64url: for links made
// by hand with any length and checksum.
std::string deflated(const std::string& bytes) {
    // Zeroed fields matter before the init call: null allocator pointers make zlib use its own.
    z_stream z{};
    // The negative window size, -15, asks for raw deflate with no zlib header or trailer, and so
    // no checksum inside the data.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is the most the output can take, so the one `deflate` call below can finish the
    // stream and must return `Z_STREAM_END`. It depends on the settings given to the init call,
    // which therefore comes first.
    std::string out(deflateBound(&z, bytes.size()), '\0');
    // The cast only satisfies zlib's non-const pointer type; the input is not written to.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // `avail_out` is now the room left unused, so this trims the string to the bytes really
    // written.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    std::string data;
    const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned bits = 0;
    int held = 0;
    for (const char b : out) {
        // `held` counts the low bits of `bits` not yet written. Bits already written are left
        // above them, masked off by 63 and in time shifted out.
        bits = (bits << 8) | static_cast<unsigned char>(b);
        // One byte gives a character and leaves 2 bits, the second makes 10 and leaves 4, and the
        // third makes 12 and leaves none: three bytes become four characters.
        held += 8;
        while (held >= 6) data.push_back(abc[(bits >> (held -= 6)) & 63u]);
    }
    // The last 2 or 4 bits are filled up with zeros on the right to make a character. No '=' is
    // added, as a link's data refuses it.
    if (held > 0) data.push_back(abc[(bits << (6 - held)) & 63u]);
    return data;
}

std::string crchex(const std::string& text) {
    // Eight digits and the closing null. The zero padding and lower case matter, because a link's
    // checksum must be exactly 8 lower-case hex digits.
    char s[9];
    std::snprintf(s, sizeof s, "%08lx", crc32(0L, reinterpret_cast<const Bytef*>(text.data()),
                                              static_cast<uInt>(text.size())));
    return s;
}

TEST(link, scripts_read_back_to_the_byte_from_the_fragment_or_the_whole_url) {
    // The x values repeat every 97 lines and the y values every 61, so a position would come again
    // only after 5917 lines, beyond the 3600 made here.
    std::string recording = "recording 1\nstart\n";
    for (int i = 0; i < 3600; ++i)
        recording += "pointer " + std::to_string(300 + i % 97) + " " + std::to_string(200 + i % 61) + "\n";
    // Every byte value, zero included, so neither a null nor a byte outside ASCII may end or
    // change a script.
    std::string allbytes;
    for (int i = 0; i < 256; ++i) allbytes.push_back(static_cast<char>(i));
    for (const std::string& text : {std::string(), std::string("block 300 600 5 5 6\nframes 20\n"),
                                    std::string("no line end"), recording, allbytes}) {
        const std::string link = makelink(text);
        // `rfind` from 0 matches only at the start. The empty script is a real link too, beginning
        // "v1.0.00000000.", and differs from the empty link, which is refused.
        EXPECT_EQ(link.rfind("v1." + std::to_string(text.size()) + "." + crchex(text) + ".", 0), 0u) << link;
        // Nothing a URL's fragment would have to escape.
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_."),
                  std::string::npos);
        EXPECT_EQ(readback(link), text);
        // What stands before '#' is passed over, the query included; the next check does the same
        // for white space around a pasted link.
        EXPECT_EQ(readback("https://example.org/fluid2d/?view=speed#" + link), text);
        EXPECT_EQ(readback("  " + link + "\r\n"), text);
    }
    // Compressed: a minute of pointer moves in a few bytes a frame.
    EXPECT_LT(makelink(recording).size(), recording.size() / 4);
}

TEST(link, a_bad_link_is_refused_saying_what_is_wrong) {
    // These four lines are 49 bytes long. The cases below rely on it: 48 is one too few, 50 one
    // too many, and 49 leaves only the checksum to be wrong.
    const std::string text = "block 300 600 5 5 6\nframes 20\nhit space\nframes 1\n";
    const std::string good = makelink(text);
    // The data's alphabet has no '.', so the last one ends the head and the data starts right
    // after it.
    const std::size_t dataat = good.rfind('.') + 1;
    const std::string head = "v1." + std::to_string(text.size()) + "." + crchex(text) + ".";
    std::string altered = good;
    // The new character is always a different one and still in the alphabet, so the link is
    // refused for its contents and not for a bad character.
    altered[dataat + 3] = altered[dataat + 3] == 'A' ? 'B' : 'A';
    // A megabyte of one letter deflates to about a kilobyte.
    const std::string bomb(std::size_t{1} << 20, 'a');
    // One byte over the cap, to meet the limit at its edge.
    const std::string bigger(linktextcap + 1, 'a');
    // `says` need only occur somewhere in the message, so several cases give just the part that
    // matters. Five data characters leave 6 bits over, less than a byte, while eight make 6 whole
    // bytes and fail only when the deflated data runs out. Characters are counted from 1 over the
    // whole link, hence `dataat + 1` for the first of the data.
    struct {
        std::string link, says;
    } cases[] = {
        {"", "the link is empty: it holds no script"},
        {"https://example.org/fluid2d/#", "the link is empty"},
        {" \n", "the link is empty"},
        {"hello", "the link is not a fluid2d link: it should begin 'v1.'"},
        {"x1." + good.substr(3), "the link is not a fluid2d link"},
        {"v2." + good.substr(3), "the link is of version 'v2', which this fluid2d cannot read (it reads 'v1')"},
        {"v1", "the link is cut: it ends before its data"},
        {good.substr(0, dataat - 1), "the link is cut: it ends before its data"},
        {good.substr(0, dataat), "the link is cut: it holds no data"},
        {good.substr(0, dataat + 5), "the link is cut: its data ends within a character's bits"},
        {good.substr(0, dataat + 8), "the link is cut: its data ends after"},
        {good.substr(0, good.size() - 4), "the link is cut"},
        {good.substr(0, dataat) + "%2B" + good.substr(dataat + 3), "the link has '%' at character " +
                                                                       std::to_string(dataat + 1) +
                                                                       ", which base64url has not"},
        {good.substr(0, dataat + 2) + "=" + good.substr(dataat + 3), "the link has '='"},
        {good.substr(0, dataat + 2) + " " + good.substr(dataat + 3), "the link has 0x20"},
        {"v1.-4." + crchex(text) + "." + good.substr(dataat), "the link's length '-4' is not a whole number of bytes"},
        {"v1.0049." + crchex(text) + "." + good.substr(dataat), "the link's length '0049' is not a whole number"},
        {"v1.48." + crchex(text) + "." + good.substr(dataat), "its data holds more than the 48 bytes it declares"},
        {"v1.50." + crchex(text) + "." + good.substr(dataat), "its data holds 49 bytes, not the 50 it declares"},
        {"v1.49.0ABCDEF0." + good.substr(dataat), "the link's checksum '0ABCDEF0' is not 8 lower-case hex digits"},
        {"v1.49.1234567." + good.substr(dataat), "is not 8 lower-case hex digits"},
        {"v1.49.12345678." + good.substr(dataat), "the link is damaged or altered: its script's checksum is " +
                                                      crchex(text) + ", not the 12345678 it declares"},
        {altered, "the link is damaged or altered"},
        {head + "____", "the link is damaged or altered: its data is not deflated data"},
        {good + "AAAA", "the link is damaged or altered: its data goes on after the script's end"},
        {good.substr(0, good.size() - 1) + "_", "the link is damaged or altered"},
        // An inflate bomb: a megabyte in a kilobyte, declared as less, or
        // declared as more than a link may hold.
        {"v1.1000." + crchex(bomb) + "." + deflated(bomb), "its data holds more than the 1000 bytes it declares"},
        {"v1." + std::to_string(bigger.size()) + "." + crchex(bigger) + "." + deflated(bigger),
         "the link's script would be 16777217 bytes, more than the 16777216 a link may hold"},
        {"v1.99999999999999999999." + crchex(text) + "." + good.substr(dataat), "is not a whole number of bytes"},
        {std::string(linkfragmentcap + 1, 'A'), "characters long, more than the"},
    };
    for (const auto& c : cases) {
        // The text starts filled so that the check below proves a refusal empties it, rather than
        // leaving what the caller had.
        std::string got = "left from before", why;
        EXPECT_EQ(readlink(c.link, got, why), linkresult::bad) << c.link.substr(0, 80);
        EXPECT_EQ(got, "") << c.link.substr(0, 80);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.link.substr(0, 80) << "\n -> " << why;
    }
    // A link cut anywhere in its data says it is cut, never damaged.
    for (std::size_t n = dataat + 1; n < good.size(); ++n) {
        std::string got, why;
        EXPECT_EQ(readlink(good.substr(0, n), got, why), linkresult::bad);
        EXPECT_EQ(why.rfind("the link is cut: ", 0), 0u) << n << ": " << why;
    }
    // The bomb, declared as what it is, is a link like any other.
    EXPECT_EQ(readback("v1." + std::to_string(bomb.size()) + "." + crchex(bomb) + "." + deflated(bomb)), bomb);
}

}  // namespace
}  // namespace fluid::script

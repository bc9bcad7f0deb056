// Links that replay: a script carried in a URL's fragment, compressed, so a
// session shared from the page replays to the same bits wherever it is
// opened (the page, fluid2d-replay --link). The page and the runner read
// and write links with these two functions alone.
//
// The fragment is "v1.LENGTH.CRC.DATA": the version of the format, the
// script's length in bytes (decimal), the CRC-32 of its bytes (8 lower-case
// hex digits), and the script deflated (raw deflate, zlib's level 9) in
// base64url without padding. A link is read in full or not at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fluid::script {

// The most script a link may hold: a recording of about three hours with
// the pointer moving every frame (about 90 kB a minute), and a bound on
// what a link can make its reader inflate, whatever its data says.
inline constexpr std::size_t linktextcap = std::size_t{16} << 20;  // bytes
// The longest fragment read: the cap's script deflated at worst (stored
// blocks add 5 bytes in 65,535) in base64url, with the fields before it.
inline constexpr std::size_t linkfragmentcap = (linktextcap + linktextcap / 65535 * 5 + 64) / 3 * 4 + 64;

// The fragment, without its '#', that carries `text` (at most linktextcap
// bytes). Throws std::bad_alloc when memory runs out.
std::string makelink(std::string_view text);

enum class linkresult {
    ok,
    bad,          // not a link of ours, cut, damaged or altered; `why` says how
    outofmemory,  // its script takes more memory than there is
};

// The script `link` carries: `link` is a whole URL (what follows its first
// '#') or the fragment alone, spaces and line ends around it ignored. On
// failure `text` is empty and `why` says what is wrong ("the link is cut:
// ...", "the link is damaged or altered: ..."), for messages to give after
// the link's name.
linkresult readlink(std::string_view link, std::string& text, std::string& why);

}  // namespace fluid::script

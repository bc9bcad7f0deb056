// The legend's letters: 5 x 7 pixels each, a pixel's gap between them; the
// tails of g, p, q and y stay within the seven rows.
#include <cstring>

#include "render/views.h"

namespace fluid {

namespace {

// One entry of the letter table: the character and its rows from top to bottom. Each string must
// hold at least glyphwidth characters, since drawtext reads by column without looking at the
// length.
struct glyph {
    char c;
    const char* rows[7];
};

// '#' a lit pixel.
constexpr glyph glyphs[] = {
    {'a', {"     ", "     ", " ### ", "    #", " ####", "#   #", " ####"}},
    {'b', {"#    ", "#    ", "#### ", "#   #", "#   #", "#   #", "#### "}},
    {'c', {"     ", "     ", " ####", "#    ", "#    ", "#    ", " ####"}},
    {'d', {"    #", "    #", " ####", "#   #", "#   #", "#   #", " ####"}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ####"}},
    {'f', {"  ## ", " #   ", "#### ", " #   ", " #   ", " #   ", " #   "}},
    {'g', {"     ", "     ", " ####", "#   #", " ####", "    #", " ### "}},
    {'h', {"#    ", "#    ", "#### ", "#   #", "#   #", "#   #", "#   #"}},
    {'i', {"  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'j', {"   # ", "     ", "  ## ", "   # ", "   # ", "#  # ", " ##  "}},
    {'k', {"#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "}},
    {'l', {" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'m', {"     ", "     ", "## # ", "# # #", "# # #", "# # #", "# # #"}},
    {'n', {"     ", "     ", "#### ", "#   #", "#   #", "#   #", "#   #"}},
    {'o', {"     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "}},
    {'p', {"     ", "     ", "#### ", "#   #", "#### ", "#    ", "#    "}},
    {'q', {"     ", "     ", " ####", "#   #", " ####", "    #", "    #"}},
    {'r', {"     ", "     ", "# ## ", "##   ", "#    ", "#    ", "#    "}},
    {'s', {"     ", "     ", " ####", "#    ", " ### ", "    #", "#### "}},
    {'t', {" #   ", " #   ", "#### ", " #   ", " #   ", " #   ", "  ## "}},
    {'u', {"     ", "     ", "#   #", "#   #", "#   #", "#   #", " ####"}},
    {'v', {"     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'w', {"     ", "     ", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'x', {"     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"}},
    {'y', {"     ", "     ", "#   #", "#   #", " ####", "    #", " ### "}},
    {'z', {"     ", "     ", "#####", "   # ", "  #  ", " #   ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {" ### ", "#   #", "    #", "  ## ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'^', {"  #  ", " # # ", "#   #", "     ", "     ", "     ", "     "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};

// The table's strings must match these: drawtext's loops run to them, and textwidth and drawtext
// both take their advance from them.
constexpr int glyphwidth = 5, glyphheight = 7, gap = 1;  // a letter's pixels

// A linear search by exact match. The table has lower-case letters only, so 'A' finds nothing. The
// pointer leads into the constant table and stays valid.
const glyph* find(char c) {
    for (const glyph& g : glyphs)
        if (g.c == c) return &g;
    return nullptr;
}

}  // namespace

// Each character counts as one cell of glyphwidth + gap, whether or not it has a glyph, and the
// gap after the last one is taken off. Three characters at scale 2 give 3 * 6 * 2 - 2 = 34.
int textwidth(std::string_view text, int scale) {
    // Without this, an empty text would come out at minus one gap.
    if (text.empty()) return 0;
    return static_cast<int>(text.size()) * (glyphwidth + gap) * scale - gap * scale;
}

// The point (x, y) is the top left corner of the first letter. Only lit pixels are written, so the
// picture shows through between the strokes. A scale of 0 or less draws nothing.
int drawtext(picture& to, int x, int y, std::string_view text, int scale, const std::uint8_t rgb[3]) {
    int at = x;
    for (const char c : text) {
        // A character without a glyph is left blank but still moves the position on, which keeps
        // the drawn text in step with textwidth.
        if (const glyph* g = find(c))
            for (int r = 0; r < glyphheight; ++r)
                for (int col = 0; col < glyphwidth; ++col) {
                    if (g->rows[r][col] != '#') continue;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) {
                            // Each lit glyph pixel becomes a square of scale by scale picture
                            // pixels: with at = 10 and scale = 2, column 3 covers px 16 and 17.
                            const int px = at + col * scale + dx, py = y + r * scale + dy;
                            // Clipped pixel by pixel, so a text may hang over an edge. Without the
                            // test on px, a pixel past the right edge would land at the start of
                            // the next row.
                            if (px < 0 || py < 0 || px >= picture::width || py >= picture::height) continue;
                            std::memcpy(to.rgb.data() + (static_cast<std::size_t>(py) * picture::width + px) * 3, rgb, 3);
                        }
                }
        // The gap is added after the last letter too; textwidth leaves that one out.
        at += (glyphwidth + gap) * scale;
    }
    // The full width, even where part of the text was clipped.
    return textwidth(text, scale);
}

}  // namespace fluid

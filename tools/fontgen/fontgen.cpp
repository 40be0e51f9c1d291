// Makes the show's bold 8x12 code page 437 font from the X11 misc-fixed 8x13
// character-cell fonts (public domain) and writes it as
// src/text/font_glyphs.cpp. Most glyphs are cut from the bold face, 8x13B;
// the symbols it lacks come from the medium face, 8x13, made bold here.
//
//   apt-get install xfonts-base pcf2bdf
//   pcf2bdf -o /tmp/8x13B.bdf /usr/share/fonts/X11/misc/8x13B.pcf.gz
//   pcf2bdf -o /tmp/8x13.bdf /usr/share/fonts/X11/misc/8x13.pcf.gz
//   fontgen /tmp/8x13B.bdf /tmp/8x13.bdf > src/text/font_glyphs.cpp
//
// Neither package is needed to build the show: the output is committed.
// scripts/font-sheet then draws it into docs/font-sheet.png, to look at.
//
// Each code is looked up through its Unicode character. Capitals stand on
// rows 1-9 and descenders reach row 11, as in the drawn "E":
// - a bold glyph's 13 source rows lose one: its capitals and digits are 10
//   rows tall, so one row of the 10 above the descenders goes, a row equal
//   to the one above it (the one nearest the middle), else the row with the
//   least ink. A glyph that runs the full height of the cell (the shade 177)
//   loses its top row instead, so it still meets its neighbours;
// - a medium glyph loses its top row (its capitals are 9 rows already) and is
//   made bold by smearing every pixel one column left, which doubles its
//   strokes as the bold face does; glyphs that already reach both sides of
//   the cell (the smileys, circles, triangles and shades) are kept as they are.
// Some glyphs are drawn here instead (fixedGlyphs, boxArms, tunedGlyphs).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace {

constexpr int sourceWidth = 8;
constexpr int sourceHeight = 13;
constexpr int glyphRows = 12;
// Source rows 1-10 of a bold glyph (its capitals) become rows 1-9.
constexpr int boldBandTop = 1;
constexpr int boldBandRows = 10;

using Glyph = std::array<std::uint8_t, glyphRows>;
using SourceGlyph = std::array<std::uint8_t, sourceHeight>;

// Drawn here rather than cut: the blanks; the blocks, which must split the
// cell exactly on the quadrant lines the glyph matcher measures (column 4,
// row 6); and the full stop, underscore and bold capital E, reference glyphs
// whose ink the converter's tests count on. Bit 0 is the leftmost pixel.
const std::map<int, Glyph> fixedGlyphs = {
    {0, {}},
    {32, {}},
    {46, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1c, 0x1c, 0x00, 0x00}},
    {69, {0x00, 0x7f, 0x46, 0x06, 0x26, 0x3e, 0x26, 0x06, 0x46, 0x7f, 0x00, 0x00}},
    {95, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00}},
    {219, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
    {220, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
    {221, {0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f}},
    {222, {0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0}},
    {223, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {255, {}},
};

// Box drawing, codes 179-218, is drawn from the lines that leave each side of
// the cell, so that every piece meets its neighbours and the double lines
// (which the bold face lacks) match the single ones: a single line is 2
// pixels thick (columns 3-4, rows 5-6), a double one two 1-pixel lines
// (columns 2 and 5, rows 4 and 7).
enum class Line : std::uint8_t { none, one, two };

struct BoxArms {
    Line up, down, left, right;
};

// Each row: the lines going up, down, left and right; o none, s single, d double.
constexpr int firstBoxCode = 179;
constexpr Line o = Line::none, s = Line::one, d = Line::two;
constexpr std::array<BoxArms, 40> boxArms = {{
    {s, s, o, o},  // 179 │
    {s, s, s, o},  // 180 ┤
    {s, s, d, o},  // 181 ╡
    {d, d, s, o},  // 182 ╢
    {o, d, s, o},  // 183 ╖
    {o, s, d, o},  // 184 ╕
    {d, d, d, o},  // 185 ╣
    {d, d, o, o},  // 186 ║
    {o, d, d, o},  // 187 ╗
    {d, o, d, o},  // 188 ╝
    {d, o, s, o},  // 189 ╜
    {s, o, d, o},  // 190 ╛
    {o, s, s, o},  // 191 ┐
    {s, o, o, s},  // 192 └
    {s, o, s, s},  // 193 ┴
    {o, s, s, s},  // 194 ┬
    {s, s, o, s},  // 195 ├
    {o, o, s, s},  // 196 ─
    {s, s, s, s},  // 197 ┼
    {s, s, o, d},  // 198 ╞
    {d, d, o, s},  // 199 ╟
    {d, o, o, d},  // 200 ╚
    {o, d, o, d},  // 201 ╔
    {d, o, d, d},  // 202 ╩
    {o, d, d, d},  // 203 ╦
    {d, d, o, d},  // 204 ╠
    {o, o, d, d},  // 205 ═
    {d, d, d, d},  // 206 ╬
    {s, o, d, d},  // 207 ╧
    {d, o, s, s},  // 208 ╨
    {o, s, d, d},  // 209 ╤
    {o, d, s, s},  // 210 ╥
    {d, o, o, s},  // 211 ╙
    {s, o, o, d},  // 212 ╘
    {o, s, o, d},  // 213 ╒
    {o, d, o, s},  // 214 ╓
    {d, d, s, s},  // 215 ╫
    {s, s, d, d},  // 216 ╪
    {s, o, s, o},  // 217 ┘
    {o, s, o, s},  // 218 ┌
}};

// Drawn here for the glyph matcher, which weighs the ink of each quadrant:
// the sixteen uniform grey levels find a graded run of distinct characters,
// " :=)lCQ#" for levels 0-7 and "0" from 8 up, and no other printable glyph
// comes as near to any of them. ":" and ";" (and ",") take the full stop's
// 3x2 dot; ")" bows across the middle column so that its quadrants weigh
// alike, and "(" is its mirror image; "l" stands on a wide foot; "C" curls
// its arms; "Q" is rounder than "O"; "#" has one-row bars; "0" is slashed,
// the heaviest printable glyph. "X" crosses a row low and "%" has solid
// dots, which keeps them off level 5. The cut "g" crammed two storeys into 8
// rows, and smearing the medium infinity filled its loops.
// '#' is ink; the leftmost character is pixel column 0.
struct TunedGlyph {
    int code;
    std::array<const char*, glyphRows> rows;
};

const TunedGlyph tunedGlyphs[] = {
    {'#',
     {"........",
      ".##.##..",
      ".##.##..",
      "#######.",
      ".##.##..",
      ".##.##..",
      ".##.##..",
      "#######.",
      ".##.##..",
      ".##.##..",
      "........",
      "........"}},
    {'%',
     {"........",
      "###..##.",
      "###..##.",
      "###.##..",
      "...##...",
      "..##....",
      "..##....",
      ".##.###.",
      "##..###.",
      "##..###.",
      "........",
      "........"}},
    {'(',
     {"........",
      "....##..",
      "...##...",
      "..##....",
      ".##.....",
      ".##.....",
      ".##.....",
      ".##.....",
      "..##....",
      "...##...",
      "....##..",
      "........"}},
    {')',
     {"........",
      ".##.....",
      "..##....",
      "...##...",
      "....##..",
      "....##..",
      "....##..",
      "....##..",
      "...##...",
      "..##....",
      ".##.....",
      "........"}},
    {',',
     {"........",
      "........",
      "........",
      "........",
      "........",
      "........",
      "........",
      "........",
      "..###...",
      "..###...",
      "...##...",
      "..##...."}},
    {'0',
     {"........",
      ".#####..",
      "##...##.",
      "##...##.",
      "##..###.",
      "##.####.",
      "####.##.",
      "###..##.",
      "##...##.",
      ".#####..",
      "........",
      "........"}},
    {':',
     {"........",
      "........",
      "........",
      "..###...",
      "..###...",
      "........",
      "........",
      "........",
      "..###...",
      "..###...",
      "........",
      "........"}},
    {';',
     {"........",
      "........",
      "........",
      "..###...",
      "..###...",
      "........",
      "........",
      "........",
      "..###...",
      "..###...",
      "...##...",
      "..##...."}},
    {'C',
     {"........",
      "..####..",
      ".##..##.",
      "##...##.",
      "##......",
      "##......",
      "##......",
      "##...##.",
      ".##..##.",
      "..####..",
      "........",
      "........"}},
    {'Q',
     {"........",
      "..###...",
      ".##.##..",
      "##...##.",
      "##...##.",
      "##...##.",
      "##...##.",
      "##...##.",
      ".##.##..",
      "..####..",
      "....##..",
      "........"}},
    {'X',
     {"........",
      "##...##.",
      "##...##.",
      ".##.##..",
      ".##.##..",
      "..###...",
      "..###...",
      ".##.##..",
      "##...##.",
      "##...##.",
      "........",
      "........"}},
    {'g',
     {"........",
      "........",
      "........",
      "........",
      ".###.##.",
      "##..###.",
      "##...##.",
      "##...##.",
      "##..###.",
      ".###.##.",
      ".....##.",
      ".#####.."}},
    {'l',
     {"........",
      "..###...",
      "...##...",
      "...##...",
      "...##...",
      "...##...",
      "...##...",
      "...##...",
      "...##...",
      ".######.",
      "........",
      "........"}},
    {236,
     {"........",
      "........",
      "........",
      "........",
      ".##.##..",
      "##.#.##.",
      "##.#.##.",
      ".##.##..",
      "........",
      "........",
      "........",
      "........"}},
};

struct BdfFont {
    std::string name;
    std::string copyright;
    int ascent = 0;
    int descent = 0;
    // Cell rows, top first, in our bit order, keyed by Unicode code point.
    std::map<char32_t, SourceGlyph> glyphs;
};

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "fontgen: " << message << '\n';
    std::exit(1);
}
// BDF rows are hex with the leftmost pixel in the top bit; ours is bit 0.
std::uint8_t mirrored(unsigned row)
{
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (row & (0x80u >> bit))
            out |= static_cast<std::uint8_t>(1u << bit);
    return out;
}

std::string quotedValue(const std::string& line)
{
    const auto open = line.find('"');
    const auto close = line.rfind('"');
    return open == std::string::npos || close == open ? "" : line.substr(open + 1, close - open - 1);
}

BdfFont readBdf(std::istream& in)
{
    BdfFont font;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "FONT")
            font.name = line.substr(5);
        else if (key == "COPYRIGHT")
            font.copyright = quotedValue(line);
        else if (key == "FONT_ASCENT")
            words >> font.ascent;
        else if (key == "FONT_DESCENT")
            words >> font.descent;
        else if (key == "STARTCHAR") {
            long encoding = -1;
            int width = 0, height = 0, xOffset = 0, yOffset = 0;
            SourceGlyph cell{};
            while (std::getline(in, line) && line.rfind("ENDCHAR", 0) != 0) {
                std::istringstream charWords(line);
                charWords >> key;
                if (key == "ENCODING")
                    charWords >> encoding;
                else if (key == "BBX")
                    charWords >> width >> height >> xOffset >> yOffset;
                else if (key == "BITMAP") {
                    if (font.ascent + font.descent != sourceHeight)
                        fail("expected a cell of " + std::to_string(sourceHeight) + " rows");
                    if (width > sourceWidth || xOffset < 0 || xOffset + width > sourceWidth)
                        fail("glyph " + std::to_string(encoding) + " is wider than the cell");
                    // Bitmap row i sits at cell row ascent - (yOffset + height) + i.
                    const int firstRow = font.ascent - (yOffset + height);
                    for (int i = 0; i < height && std::getline(in, line); ++i) {
                        const int row = firstRow + i;
                        if (row < 0 || row >= sourceHeight)
                            fail("glyph " + std::to_string(encoding) + " leaves the cell");
                        const unsigned bits = std::stoul(line.substr(0, 2), nullptr, 16);
                        cell[row] = mirrored(bits >> xOffset);
                    }
                }
            }
            if (encoding >= 0)
                font.glyphs[static_cast<char32_t>(encoding)] = cell;
        }
    }
    if (font.glyphs.empty())
        fail("no glyphs read");
    return font;
}

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// What the comment beside a glyph shows: the character itself where it
// prints, its code point where it is blank or, like a backslash ending a
// line comment, would not read as itself in a source file.
std::string label(char32_t c)
{
    char buffer[16];
    if (c <= 0x20 || c == 0xa0 || c == U'\\') {
        std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
        return buffer;
    }
    return utf8(c);
}

// Rows 1-10 of the source become rows 1-9 by dropping a row equal to the one
// above it, the one nearest the middle, so a stem or a counter is shortened
// where it runs straight; a glyph with no such row loses its emptiest row.
Glyph cutBold(const SourceGlyph& source)
{
    // Source rows 0 and 12 both inked: the glyph runs the full height.
    if (source[0] != 0 && source[sourceHeight - 1] != 0) {
        Glyph glyph;
        std::copy(source.begin() + 1, source.end(), glyph.begin());
        return glyph;
    }
    const std::uint8_t* band = &source[boldBandTop];
    constexpr int middle = boldBandRows / 2;
    int dropped = -1;
    for (int row = 1; row < boldBandRows; ++row)
        if (band[row] == band[row - 1] && (dropped < 0 || std::abs(row - middle) < std::abs(dropped - middle)))
            dropped = row;
    if (dropped < 0) {
        dropped = 0;
        for (int row = 1; row < boldBandRows; ++row) {
            const int inkDifference = std::popcount(band[row]) - std::popcount(band[dropped]);
            if (inkDifference < 0 || (inkDifference == 0 && std::abs(row - middle) < std::abs(dropped - middle)))
                dropped = row;
        }
    }
    Glyph glyph;
    int out = 0;
    for (int row = 0; row < sourceHeight; ++row)
        if (row != boldBandTop + dropped)
            glyph[out++] = source[row];
    return glyph;
}

// A medium glyph's capitals are 9 rows tall already: its top row goes, and
// every pixel is smeared one column left, which doubles its strokes the way
// the bold face does. A glyph that already reaches both sides of the cell
// has no room to grow and is kept as it is.
Glyph cutMedium(const SourceGlyph& source)
{
    Glyph glyph;
    std::copy(source.begin() + 1, source.end(), glyph.begin());
    std::uint8_t columns = 0;
    for (std::uint8_t row : glyph)
        columns |= row;
    if ((columns & 0x81) == 0x81)
        return glyph;
    for (std::uint8_t& row : glyph)
        row = static_cast<std::uint8_t>(row | row >> 1);
    return glyph;
}

Glyph boxGlyph(const BoxArms& arms)
{
    std::array<std::array<bool, 8>, glyphRows> pixels{};
    const auto fill = [&pixels](int top, int bottom, int leftmost, int rightmost, bool inked = true) {
        for (int row = top; row <= bottom; ++row)
            for (int column = leftmost; column <= rightmost; ++column)
                pixels[row][column] = inked;
    };
    const bool up = arms.up != Line::none;
    const bool down = arms.down != Line::none;
    const bool left = arms.left != Line::none;
    const bool right = arms.right != Line::none;
    const bool verticalTwo = arms.up == Line::two || arms.down == Line::two;
    const bool horizontalTwo = arms.left == Line::two || arms.right == Line::two;

    if (!verticalTwo && !horizontalTwo) {
        if (up || down)
            fill(up ? 0 : 5, down ? 11 : 6, 3, 4);
        if (left || right)
            fill(5, 6, left ? 0 : 3, right ? 7 : 4);
    } else if ((verticalTwo || !(up || down)) && (horizontalTwo || !(left || right))) {
        // Every line double: each arm is painted as a band 4 pixels wide
        // from its side across the centre, then its middle 2 pixels are
        // cleared, which leaves the corners of the pairs joined.
        if (up)
            fill(0, 7, 2, 5);
        if (down)
            fill(4, 11, 2, 5);
        if (left)
            fill(4, 7, 0, 5);
        if (right)
            fill(4, 7, 2, 7);
        if (up)
            fill(0, 6, 3, 4, false);
        if (down)
            fill(5, 11, 3, 4, false);
        if (left)
            fill(5, 6, 0, 4, false);
        if (right)
            fill(5, 6, 3, 7, false);
    } else if (horizontalTwo) {
        // A single vertical line meets a double horizontal one: a pair that
        // ends here reaches across the single line, a single line that ends
        // here stops at the near line of a pair that crosses the cell.
        const bool across = left && right;
        fill(4, 4, left ? 0 : 3, right ? 7 : 4);
        fill(7, 7, left ? 0 : 3, right ? 7 : 4);
        fill(up ? 0 : (across ? 7 : 4), down ? 11 : (across ? 4 : 7), 3, 4);
    } else {
        const bool across = up && down;
        fill(up ? 0 : 5, down ? 11 : 6, 2, 2);
        fill(up ? 0 : 5, down ? 11 : 6, 5, 5);
        fill(5, 6, left ? 0 : (across ? 5 : 2), right ? 7 : (across ? 2 : 5));
    }

    Glyph glyph{};
    for (int row = 0; row < glyphRows; ++row)
        for (int column = 0; column < 8; ++column)
            if (pixels[row][column])
                glyph[row] |= static_cast<std::uint8_t>(1u << column);
    return glyph;
}

Glyph pictureGlyph(const TunedGlyph& tuned)
{
    Glyph glyph{};
    for (int row = 0; row < glyphRows; ++row) {
        const std::string picture = tuned.rows[row];
        if (picture.size() != 8 || picture.find_first_not_of(".#") != std::string::npos)
            fail("row " + std::to_string(row) + " of the picture of glyph " + std::to_string(tuned.code) +
                 " is not 8 of '.' and '#'");
        for (int column = 0; column < 8; ++column)
            if (picture[column] == '#')
                glyph[row] |= static_cast<std::uint8_t>(1u << column);
    }
    return glyph;
}

BdfFont readBdfFile(const char* path)
{
    std::ifstream file(path);
    if (!file)
        fail(std::string("cannot read ") + path);
    return readBdf(file);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        fail("usage: fontgen <8x13B.bdf> <8x13.bdf> > font_glyphs.cpp");
    const BdfFont bold = readBdfFile(argv[1]);
    const BdfFont medium = readBdfFile(argv[2]);
    if (bold.name.find("-Bold-") == std::string::npos || medium.name.find("-Medium-") == std::string::npos)
        fail("expected the bold face first and the medium face second");

    std::map<int, Glyph> tuned;
    for (const TunedGlyph& glyph : tunedGlyphs)
        tuned[glyph.code] = pictureGlyph(glyph);

    std::ostringstream out;
    out << "// generated by tools/fontgen from the X11 misc-fixed 8x13B and 8x13 fonts, do not modify.\n"
           "// Sources: "
        << bold.name << " (8x13B.pcf.gz)\n"
        << "// and " << medium.name << " (8x13.pcf.gz),\n"
        << "// whose licence reads \"" << bold.copyright << "\"";
    if (medium.copyright != bold.copyright)
        out << " and \"" << medium.copyright << "\"";
    out << "\n"
           "// Bold glyphs are cut to 8x12 by dropping one of their 10 capital rows (177, which\n"
           "// runs the full height, its top row); the glyphs marked medium lose their top row\n"
           "// and are smeared one pixel left; those marked drawn are drawn by the generator.\n"
           "// Regenerate with (Debian xfonts-base, pcf2bdf)\n"
           "//   pcf2bdf -o /tmp/8x13B.bdf /usr/share/fonts/X11/misc/8x13B.pcf.gz\n"
           "//   pcf2bdf -o /tmp/8x13.bdf /usr/share/fonts/X11/misc/8x13.pcf.gz\n"
           "//   <build>/tools/fontgen/fontgen /tmp/8x13B.bdf /tmp/8x13.bdf > src/text/font_glyphs.cpp\n"
           "\n"
           "#include \"text/font_glyphs.h\"\n"
           "\n"
           "namespace {\n"
           "\n"
           "// Twelve row bytes per glyph, top row first; bit 0 is the leftmost pixel.\n"
           "constexpr std::uint8_t glyphRows[] = {\n";

    for (int code = 0; code < 256; ++code) {
        const char32_t unicode = cp437ToUnicode[code];
        Glyph glyph{};
        const char* origin = "";
        if (const auto fixed = fixedGlyphs.find(code); fixed != fixedGlyphs.end()) {
            glyph = fixed->second;
            origin = " drawn";
        } else if (code >= firstBoxCode && code < firstBoxCode + static_cast<int>(boxArms.size())) {
            glyph = boxGlyph(boxArms[code - firstBoxCode]);
            origin = " drawn";
        } else if (const auto found = tuned.find(code); found != tuned.end()) {
            glyph = found->second;
            origin = " drawn";
        } else if (const auto cut = bold.glyphs.find(unicode); cut != bold.glyphs.end()) {
            glyph = cutBold(cut->second);
        } else if (const auto fallback = medium.glyphs.find(unicode); fallback != medium.glyphs.end()) {
            glyph = cutMedium(fallback->second);
            origin = " medium";
        } else {
            fail("neither font has a glyph for code " + std::to_string(code));
        }
        out << "   ";
        for (std::uint8_t row : glyph) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02x,", row);
            out << hex;
        }
        out << "  // " << code << ' ' << label(unicode) << origin << '\n';
    }

    out << "};\n"
           "\n"
           "}  // namespace\n"
           "\n"
           "static_assert(sizeof glyphRows == fontBytes, \"256 glyphs of 12 rows\");\n"
           "\n"
           "constexpr std::array<std::uint8_t, fontBytes> fontGlyphs = std::to_array(glyphRows);\n";
    std::cout << out.str();
    return 0;
}

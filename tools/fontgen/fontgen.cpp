// Cuts the show's 8x12 code page 437 font out of an 8x13 character-cell BDF
// font (made for the X11 misc-fixed 8x13, which is public domain) and writes
// it as src/text/font_glyphs.cpp.
//
//   apt-get install xfonts-base pcf2bdf
//   pcf2bdf -o /tmp/8x13.bdf /usr/share/fonts/X11/misc/8x13.pcf.gz
//   fontgen /tmp/8x13.bdf > src/text/font_glyphs.cpp
//
// Neither package is needed to build the show: the output is committed.
//
// Each code is looked up through its Unicode character. The source cell is
// 13 rows; its top row is dropped, since only glyphs that run the full height
// of the cell (box drawing, shades, blocks) ink it, and they still meet their
// neighbours at the new edge. Capitals then stand on rows 1-9 and descenders
// reach row 11. A handful of glyphs are drawn here instead (fixedGlyphs).

#include <array>
#include <cstdint>
#include <cstdio>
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
constexpr int droppedTopRows = 1;
constexpr int glyphRows = 12;

using Glyph = std::array<std::uint8_t, glyphRows>;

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

struct BdfFont {
    std::string name;
    std::string copyright;
    int ascent = 0;
    int descent = 0;
    // Cell rows, top first, in our bit order, keyed by Unicode code point.
    std::map<char32_t, std::array<std::uint8_t, sourceHeight>> glyphs;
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
            std::array<std::uint8_t, sourceHeight> cell{};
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        fail("usage: fontgen <8x13 font.bdf> > font_glyphs.cpp");
    std::ifstream file(argv[1]);
    if (!file)
        fail(std::string("cannot read ") + argv[1]);
    const BdfFont font = readBdf(file);

    std::ostringstream out;
    out << "// generated by tools/fontgen from the X11 misc-fixed 8x13 font, do not modify.\n"
           "// Source: "
        << font.name << " (Debian xfonts-base, 8x13.pcf.gz),\n"
        << "// whose licence reads \"" << font.copyright << "\"\n"
        << "// Cut to 8x12 by dropping the top row; the blanks, the blocks 219-223, \".\", \"E\"\n"
           "// and \"_\" are drawn by the generator. Regenerate with (Debian xfonts-base, pcf2bdf)\n"
           "//   pcf2bdf -o /tmp/8x13.bdf /usr/share/fonts/X11/misc/8x13.pcf.gz\n"
           "//   <build>/tools/fontgen/fontgen /tmp/8x13.bdf > src/text/font_glyphs.cpp\n"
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
        if (const auto fixed = fixedGlyphs.find(code); fixed != fixedGlyphs.end()) {
            glyph = fixed->second;
        } else {
            const auto found = font.glyphs.find(unicode);
            if (found == font.glyphs.end())
                fail("the font has no glyph for code " + std::to_string(code));
            for (int row = 0; row < glyphRows; ++row)
                glyph[row] = found->second[row + droppedTopRows];
        }
        out << "   ";
        for (std::uint8_t row : glyph) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02x,", row);
            out << hex;
        }
        out << "  // " << code << ' ' << label(unicode) << '\n';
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

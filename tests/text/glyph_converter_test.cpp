#include "text/glyph_converter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "index_echo.h"
#include "text/font_glyphs.h"

namespace {

constexpr std::uint16_t greyCell(int character) { return static_cast<std::uint16_t>(0x0700 | character); }

// Four quadrant levels as a table index.
constexpr int quadrants(int topLeft, int topRight, int bottomLeft, int bottomRight)
{
    return topLeft << 12 | topRight << 8 | bottomLeft << 4 | bottomRight;
}

struct FlagsCase {
    int flags;
    int first;
    int last;
};

void PrintTo(const FlagsCase& f, std::ostream* out) { *out << "flags " << f.flags; }

class GlyphFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(GlyphFlags, ChoosesOnlyFromItsCharacterRange)
{
    const FlagsCase& f = GetParam();
    GlyphConverter converter;
    converter.buildTable(f.flags);
    const std::span<const std::uint16_t> table = converter.lookupTable();
    ASSERT_EQ(table.size(), 65536u);

    for (std::size_t i = 0; i < table.size(); ++i) {
        const int character = table[i] & 0xff;
        if ((table[i] & 0xff00) != 0x0700 || character < f.first || character > f.last)
            FAIL() << "index " << i << " cell " << std::hex << table[i];
    }
    // No ink anywhere: the first blank of the range, 0 before the space.
    EXPECT_EQ(table[0], greyCell(f.first));
    // All ink: only the full block is solid.
    EXPECT_EQ(table[0xffff] == greyCell(219), f.last == 255);
}

// The plain scan the table build must agree with: for every index, every
// character of the range in code order, and only a strictly nearer one
// replaces the choice. A quadrant's level is its ink pixels of 24, scaled
// to 16.
std::vector<std::uint16_t> scannedTable(int first, int last)
{
    const auto level = [](int character, int firstRow, unsigned columns) {
        int ink = 0;
        for (int row = firstRow; row < firstRow + glyphHeight / 2; ++row)
            ink += std::popcount(fontGlyphs[character * glyphHeight + row] & columns);
        return ink * 16 / 24;
    };
    // Top-left, top-right, bottom-left, bottom-right.
    int levels[256][4];
    for (int character = first; character <= last; ++character) {
        levels[character][0] = level(character, 0, 0x0f);
        levels[character][1] = level(character, 0, 0xf0);
        levels[character][2] = level(character, 6, 0x0f);
        levels[character][3] = level(character, 6, 0xf0);
    }

    std::vector<std::uint16_t> table(65536);
    for (int index = 0; index < 65536; ++index) {
        const int wanted[4] = {index >> 12, (index >> 8) & 15, (index >> 4) & 15, index & 15};
        int best = 1000;
        int chosen = -1;
        for (int character = first; character <= last; ++character) {
            int distance = 0;
            for (int q = 0; q < 4; ++q)
                distance += std::abs(levels[character][q] - wanted[q]);
            if (distance < best) {
                best = distance;
                chosen = character;
            }
        }
        table[index] = greyCell(chosen);
    }
    return table;
}

TEST_P(GlyphFlags, EveryCellIsThePlainScans)
{
    const FlagsCase& f = GetParam();
    GlyphConverter converter;
    converter.buildTable(f.flags);
    const std::span<const std::uint16_t> table = converter.lookupTable();
    const std::vector<std::uint16_t> expected = scannedTable(f.first, f.last);
    ASSERT_EQ(table.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] != expected[i] && ++wrong <= 10)
            ADD_FAILURE() << "index " << std::hex << i << ": built " << table[i] << ", scan "
                          << expected[i];
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Ranges, GlyphFlags,
                         testing::Values(FlagsCase{0xffff, 32, 126}, FlagsCase{0, 0, 255},
                                         FlagsCase{1, 32, 255}, FlagsCase{2, 32, 126},
                                         FlagsCase{3, 32, 126}),
                         [](const testing::TestParamInfo<FlagsCase>& param) {
                             return "Flags" + std::to_string(param.param.flags);
                         });

TEST(GlyphTable, MatchesQuadrantInk)
{
    GlyphConverter all;
    all.buildTable(0);
    GlyphConverter printable;
    printable.buildTable(0xffff);

    struct Case {
        const char* name;
        const GlyphConverter& converter;
        int index;
        int character;
    };
    const Case cases[] = {
        // A solid quadrant measures 16, one above the brightest level.
        {"left half", all, quadrants(15, 0, 15, 0), 221},
        {"right half", all, quadrants(0, 15, 0, 15), 222},
        {"upper half", all, quadrants(15, 15, 0, 0), 223},
        {"lower half", all, quadrants(0, 0, 15, 15), 220},
        {"full block", all, quadrants(15, 15, 15, 15), 219},
        // Exact matches: ink 13, 7, 10 and 5 of 24 pixels for "E"; 4 and 2
        // for ".", 4 and 4 for "_", in their lower quadrants.
        {"E", printable, quadrants(8, 4, 6, 3), 'E'},
        {".", printable, quadrants(0, 0, 2, 1), '.'},
        {"_", printable, quadrants(0, 0, 2, 2), '_'},
        {"blank", printable, quadrants(0, 0, 0, 0), ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.converter.lookupTable()[c.index], greyCell(c.character));
    }
}

// The show reads only uniform indices, one grey level in all four nibbles:
// levels 0-7 climb through eight distinct characters, and from level 8 on
// every level falls to "0", the heaviest printable glyph, since no printable
// quadrant measures above 10.
TEST(GlyphTable, UniformGreysClimbThroughDistinctCharacters)
{
    GlyphConverter printable;
    printable.buildTable(0xffff);
    const std::string expected = " :=)lCQ#00000000";

    // One pixel per level, in the middle of its band of greens.
    std::uint32_t ramp[16];
    for (int level = 0; level < 16; ++level)
        ramp[level] = static_cast<std::uint32_t>(level * 16 + 8) << 8;
    std::uint16_t cells[16] = {};
    printable.convert1x1(ramp, {0, 0, 16, 1}, 16, 0, 0, cells);

    std::string fromTable;
    std::string fromPixels;
    for (int level = 0; level < 16; ++level) {
        fromTable += static_cast<char>(printable.lookupTable()[level * 0x1111] & 0xff);
        fromPixels += static_cast<char>(cells[level] & 0xff);
    }
    EXPECT_EQ(fromTable, expected);
    EXPECT_EQ(fromPixels, expected);
}

// Brightness is the green channel alone, four bits of it per quadrant.
TEST(GlyphIndex, FormedFromGreenLevels)
{
    GlyphIndexEcho echo;
    echo.buildTable(0);

    struct PixelCase {
        std::uint32_t pixel;
        int index;
    };
    const PixelCase pixels[] = {
        {0x000000, 0},      {0x000f00, 0},      {0x001000, 0x1111}, {0x001f00, 0x1111},
        {0x002000, 0x2222}, {0x00ff00, 0xffff}, {0xff00ff, 0},      {0xff000000, 0},
        {0xff80ff, 0x8888},
    };
    for (const PixelCase& p : pixels) {
        SCOPED_TRACE("pixel " + std::to_string(p.pixel));
        std::uint16_t cell = 0xdead;
        echo.convert1x1(&p.pixel, {0, 0, 1, 1}, 1, 0, 0, &cell);
        EXPECT_EQ(cell, p.index);
        EXPECT_EQ(echo.cellFor(0, static_cast<int>((p.pixel >> 8) & 0xff), 0), p.index);
    }
    EXPECT_EQ(echo.cellFor(255, 0, 255), 0);
    EXPECT_EQ(echo.cellFor(0, 255, 0), 0xffff);

    std::uint16_t cell = 0;
    // Left column green, right column black.
    const std::uint32_t halves[4] = {0x00ff00, 0, 0x00ff00, 0};
    echo.convert2x2(halves, {0, 0, 2, 2}, 2, 0, 0, &cell);
    EXPECT_EQ(cell, 0xf0f0);

    const std::uint32_t levels[4] = {0x001000, 0x002000, 0x003000, 0x004000};
    echo.convert2x2(levels, {0, 0, 2, 2}, 2, 0, 0, &cell);
    EXPECT_EQ(cell, 0x1234);

    // Upper two rows black, lower two white.
    std::uint32_t block[16] = {};
    for (int i = 8; i < 16; ++i)
        block[i] = 0xffffff;
    echo.convert4x4(block, {0, 0, 4, 4}, 4, 0, 0, &cell);
    EXPECT_EQ(cell, 0x00ff);

    // Each quadrant floors the mean of its 2x2 greens: 63 / 16 = 3 and
    // (3 * 255 + 0) / 64 = 11.
    std::uint32_t mixed[16] = {};
    for (int i : {0, 1, 4, 5})
        mixed[i] = 0x003f00;
    for (int i : {2, 3, 6})
        mixed[i] = 0x00ff00;
    echo.convert4x4(mixed, {0, 0, 4, 4}, 4, 0, 0, &cell);
    EXPECT_EQ(cell, 0x3b00);
}

}  // namespace

#include "text/font_glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <set>

namespace {

using Rows = std::array<std::uint8_t, 12>;

Rows glyph(int c)
{
    Rows rows;
    std::copy_n(fontGlyphs.begin() + c * glyphHeight, glyphHeight, rows.begin());
    return rows;
}

int ink(int c)
{
    int pixels = 0;
    for (std::uint8_t row : glyph(c))
        pixels += std::popcount(row);
    return pixels;
}

TEST(FontGlyphs, ReferenceGlyphsAreExact)
{
    struct Case {
        int code;
        Rows rows;
    };
    const Case cases[] = {
        {0, {}},
        {32, {}},
        {255, {}},
        {'.', {0, 0, 0, 0, 0, 0, 0, 0, 0x1c, 0x1c, 0, 0}},
        {'E', {0x00, 0x7f, 0x46, 0x06, 0x26, 0x3e, 0x26, 0x06, 0x46, 0x7f, 0x00, 0x00}},
        {'_', {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0}},
        {219, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {220, {0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {221, {0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f}},
        {222, {0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0}},
        {223, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyph(c.code), c.rows) << c.code;
}

// Every character the screen can show is drawn, and the printable ones can
// be told apart.
TEST(FontGlyphs, EveryGlyphButTheBlanksHasInk)
{
    std::set<Rows> printable;
    for (int c = 1; c < 255; ++c) {
        if (c == 32)
            continue;
        EXPECT_GT(ink(c), 0) << c;
        if (c > 32 && c < 127)
            printable.insert(glyph(c));
    }
    EXPECT_EQ(printable.size(), 126u - 33u + 1u);
}

// A quadrant is 4 columns by 6 rows; its level is its ink in sixteenths of
// its 24 pixels. No printable glyph fills one beyond level 10, so the
// brightest greys all fall to the heaviest printable glyph.
TEST(FontGlyphs, NoPrintableQuadrantMeasuresAboveTen)
{
    for (int c = 32; c < 127; ++c) {
        const Rows rows = glyph(c);
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const int firstRow = quadrant / 2 * 6;
            const unsigned columns = quadrant % 2 == 0 ? 0x0fu : 0xf0u;
            int pixels = 0;
            for (int row = firstRow; row < firstRow + 6; ++row)
                pixels += std::popcount(static_cast<unsigned>(rows[row] & columns));
            EXPECT_LE(pixels * 16 / 24, 10) << "character " << c << " quadrant " << quadrant;
        }
    }
}

// Bit 0 is the leftmost column, so a stroke that starts at the top right has
// its high bits set in its first row.
TEST(FontGlyphs, LeftmostPixelIsBitZero)
{
    const Rows slash = glyph('/');
    const Rows backslash = glyph('\\');
    int firstInk = 0;
    while (slash[firstInk] == 0)
        ++firstInk;
    EXPECT_GT(slash[firstInk], slash[9]);          // "/" starts at the right
    EXPECT_LT(backslash[firstInk], backslash[9]);  // "\\" starts at the left
}

}  // namespace

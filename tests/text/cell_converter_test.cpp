// Region geometry shared by every conversion: which pixels make which cell,
// where the cells land, and that nothing else is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/frame.h"
#include "index_echo.h"

namespace {

// Glyph indexes are built from green alone, four bits for each quarter of a cell; shade indexes
// from the mean of all three channels, six bits each.
enum class Kind { glyph, shade };
using Convert = void (CellConverter::*)(const std::uint32_t*, const ConvertRect&, int, int, int,
                                        std::uint16_t*) const;

Convert conversionFor(int blockSize)
{
    return blockSize == 1   ? &CellConverter::convert1x1
           : blockSize == 2 ? &CellConverter::convert2x2
                            : &CellConverter::convert4x4;
}

std::uint32_t green(std::uint32_t pixel) { return (pixel >> 8) & 0xff; }

// The table index of the block whose top-left pixel is p, worked out pixel by
// pixel from the definitions.
std::uint32_t expectedIndex(Kind kind, int blockSize, const std::uint32_t* p, int stride)
{
    if (kind == Kind::glyph) {
        // One pixel fills all four quarters: green 0xA7 gives 0xA, and times 0x1111 that is
        // 0xAAAA.
        if (blockSize == 1)
            return (green(p[0]) >> 4) * 0x1111;
        if (blockSize == 2)
            return (green(p[0]) >> 4) << 12 | (green(p[1]) >> 4) << 8 |
                   (green(p[stride]) >> 4) << 4 | (green(p[stride + 1]) >> 4);
        const auto quadrant = [&](int x, int y) {
            const std::uint32_t* q = p + y * stride + x;
            // The sum of four divided by 64 is their mean divided by 16. Adding comes before
            // dropping bits: 15, 15, 15 and 19 make 64 / 64 = 1, while four separate shifts would
            // average to 0.
            return (green(q[0]) + green(q[1]) + green(q[stride]) + green(q[stride + 1])) / 64;
        };
        return quadrant(0, 0) << 12 | quadrant(2, 0) << 8 | quadrant(0, 2) << 4 | quadrant(2, 2);
    }
    std::uint32_t sum[3] = {};
    for (int y = 0; y < blockSize; ++y)
        for (int x = 0; x < blockSize; ++x)
            for (int channel = 0; channel < 3; ++channel)
                sum[channel] += (p[y * stride + x] >> (8 * channel)) & 0xff;
    const auto mean6 = [&](int channel) { return sum[channel] / (blockSize * blockSize) >> 2; };
    // 18 bits in all: pixel 0xFF8040 at block size 1 gives 16 * 4096 + 32 * 64 + 63 = 67647.
    return mean6(0) * 4096 + mean6(1) * 64 + mean6(2);
}

struct GeometryCase {
    // Becomes part of the gtest test name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    int blockSize;
    // Left, top, right, bottom; right and bottom lie just outside.
    ConvertRect rect;
    // In pixels, and of the source only; the destination has 80 cells a row.
    int stride;
    int destColumn;
    int destRow;
    // Given by hand, so that the converter's rounding is checked against an independent number.
    int expectedColumns;
    int expectedRows;
};

void PrintTo(const GeometryCase& g, std::ostream* out) { *out << g.name; }

class ConvertGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(ConvertGeometry, WritesEachBlockToItsCellAndNothingElse)
{
    const GeometryCase& g = GetParam();

    std::mt19937 random(1234);
    std::vector<std::uint32_t> source(static_cast<std::size_t>(g.stride) * 60);
    for (std::uint32_t& pixel : source)
        pixel = static_cast<std::uint32_t>(random());  // bits 24-31 too: they must not count
    // Random starting cells, copied to each output and each expectation, expose a stray write that
    // a grid of zeros could miss.
    CellGrid before;
    for (std::uint16_t& cell : before)
        cell = static_cast<std::uint16_t>(random());

    // The expectations below take each written cell to be the table index its block led to. A
    // glyph index fits a 16-bit cell; a shade index has 18 bits, so one converter yields the low
    // 16 and another the rest: 67647 shows as 2111 and 1.
    GlyphIndexEcho glyph;
    ShadeIndexEcho shadeLow(0);
    ShadeIndexEcho shadeHigh(16);
    glyph.buildTable(0);
    shadeLow.buildTable(0);
    shadeHigh.buildTable(0);
    const Convert convert = conversionFor(g.blockSize);

    CellGrid glyphCells = before;
    CellGrid shadeLowCells = before;
    CellGrid shadeHighCells = before;
    (glyph.*convert)(source.data(), g.rect, g.stride, g.destColumn, g.destRow, glyphCells.data());
    (shadeLow.*convert)(source.data(), g.rect, g.stride, g.destColumn, g.destRow,
                        shadeLowCells.data());
    (shadeHigh.*convert)(source.data(), g.rect, g.stride, g.destColumn, g.destRow,
                         shadeHighCells.data());

    CellGrid expectedGlyph = before;
    CellGrid expectedShadeLow = before;
    CellGrid expectedShadeHigh = before;
    // With zero expected rows or columns the loops do nothing and the expectation stays `before`.
    for (int r = 0; r < g.expectedRows; ++r)
        for (int c = 0; c < g.expectedColumns; ++c) {
            const std::uint32_t* block = source.data() +
                                         (g.rect.top + r * g.blockSize) * g.stride + g.rect.left +
                                         c * g.blockSize;
            const int cell = (g.destRow + r) * 80 + g.destColumn + c;
            const std::uint32_t shadeIndex = expectedIndex(Kind::shade, g.blockSize, block, g.stride);
            expectedGlyph[cell] =
                static_cast<std::uint16_t>(expectedIndex(Kind::glyph, g.blockSize, block, g.stride));
            expectedShadeLow[cell] = static_cast<std::uint16_t>(shadeIndex);
            expectedShadeHigh[cell] = static_cast<std::uint16_t>(shadeIndex >> 16);
        }

    // Goes over the whole grid, not just the target area; ASSERT stops at the first wrong cell.
    for (int i = 0; i < framePixels; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        ASSERT_EQ(glyphCells[i], expectedGlyph[i]);
        ASSERT_EQ(shadeLowCells[i], expectedShadeLow[i]);
        ASSERT_EQ(shadeHighCells[i], expectedShadeHigh[i]);
    }
}

// Leftover and backward sizes are the delicate ones: ThreeTrailing4x4 is 7 by 7 pixels, one block
// and three over; in NegativeOddWidth2x2 the width is -1, which halves to 0 by division but to -1
// by a shift, and must write nothing.
INSTANTIATE_TEST_SUITE_P(
    Regions, ConvertGeometry,
    testing::Values(
        GeometryCase{"WholeFrame1x1", 1, {0, 0, 80, 50}, 80, 0, 0, 80, 50},
        GeometryCase{"WholeFrame2x2", 2, {0, 0, 80, 50}, 80, 0, 0, 40, 25},
        // Rows 48 and 49 make no whole block.
        GeometryCase{"WholeFrame4x4", 4, {0, 0, 80, 50}, 80, 0, 0, 20, 12},
        // Column 4 makes no whole block.
        GeometryCase{"OddColumn2x2", 2, {0, 0, 5, 4}, 80, 0, 0, 2, 2},
        GeometryCase{"ThreeTrailing4x4", 4, {1, 1, 8, 8}, 80, 0, 0, 1, 1},
        // Placed at element 5 * 80 + 10 = 410, next row at 490, whatever the stride.
        GeometryCase{"Placed1x1", 1, {3, 2, 11, 10}, 100, 10, 5, 8, 8},
        GeometryCase{"Placed2x2", 2, {3, 2, 11, 11}, 100, 10, 5, 4, 4},
        GeometryCase{"Placed4x4", 4, {3, 2, 19, 14}, 100, 10, 5, 4, 3},
        GeometryCase{"ToBottomRightCorner", 2, {0, 0, 8, 4}, 8, 76, 48, 4, 2},
        GeometryCase{"ZeroWidth", 1, {5, 5, 5, 10}, 80, 0, 0, 0, 0},
        GeometryCase{"NegativeWidth", 1, {5, 5, 4, 10}, 80, 0, 0, 0, 0},
        GeometryCase{"ZeroHeight", 1, {0, 7, 80, 7}, 80, 0, 0, 0, 0},
        GeometryCase{"NegativeHeight", 2, {0, 10, 80, 5}, 80, 0, 0, 0, 0},
        GeometryCase{"NegativeOddWidth2x2", 2, {5, 0, 4, 10}, 80, 0, 0, 0, 0},
        GeometryCase{"NarrowerThanBlock2x2", 2, {0, 0, 1, 50}, 80, 0, 0, 0, 0},
        GeometryCase{"LowerThanBlock4x4", 4, {0, 0, 80, 3}, 80, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<GeometryCase>& param) { return param.param.name; });

}  // namespace

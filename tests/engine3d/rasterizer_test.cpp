/*
 * Checks the triangle and span fillers pixel by pixel against coverage, texels and depths worked
 * out separately in the tests. The fixture owns a frame, a depth buffer and a texture whose texels
 * encode their own position, so a colour read back tells which texel was sampled. Tests draw
 * through two small wrappers or call the drawing functions directly, then read the buffers. A
 * pixel of 0 counts as undrawn, and a larger depth is nearer. Because a draw is tested against the
 * depths already stored, independent cases that cover the same pixels need SetUp between them.
 */
#include "engine3d/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// The lowest 32-bit value, -32768 in 16.16, so every other depth is strictly nearer than a cleared
// pixel.
constexpr std::int32_t clearDepth = static_cast<std::int32_t>(0x80000000);
// Both colours must be nonzero, since drawnRows and untouched take 0 for a pixel nobody drew.
constexpr std::uint32_t red = 0x0000ff;
constexpr std::uint32_t blue = 0xff0000;

// Texel (column c, row r) holds a value that names it.
std::uint32_t texel(int column, int row)
{
    // The top bit keeps texel (0, 0) apart from an undrawn pixel. Column and row each need to stay
    // within 0 to 255 to keep their own byte: column 44, row 5 gives 0x100052c.
    return 0x1000000u | static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column);
}

class Rasterizer : public ::testing::Test {
protected:
    // Runs before each test, and is also called by hand inside tests to clear the buffers between
    // cases.
    void SetUp() override
    {
        frame.fill(0);
        depth.fill(clearDepth);
        for (int row = 0; row < textureSide; ++row) {
            for (int column = 0; column < textureSide; ++column) {
                texture[row * textureSide + column] = texel(column, row);
            }
        }
    }

    std::uint32_t pixel(int column, int row) const { return frame[row * frameColumns + column]; }
    std::int32_t depthAt(int column, int row) const { return depth[row * frameColumns + column]; }

    // The rows that hold at least one drawn pixel.
    std::vector<int> drawnRows() const
    {
        // Rows come out in ascending order and, thanks to the break, once each, so a caller can
        // detect gaps from the first, the last and the count.
        std::vector<int> rows;
        for (int row = 0; row < frameRows; ++row) {
            for (int column = 0; column < frameColumns; ++column) {
                if (pixel(column, row) != 0) {
                    rows.push_back(row);
                    break;
                }
            }
        }
        return rows;
    }

    // Looks at the depths as well as the colours, so a stray depth write without a visible pixel
    // is noticed too.
    bool untouched() const
    {
        return std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return p == 0; }) &&
               std::all_of(depth.begin(), depth.end(), [](std::int32_t d) { return d == clearDepth; });
    }

    // The nine numbers are x, y and whole-unit depth for each corner in turn; the filler stores
    // depths scaled by 65536.
    void flat(const std::array<int, 9>& c, std::uint32_t colour)
    {
        drawFlatTriangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], colour, frame, depth);
    }

    // The texel coordinates are u, v pairs in the same corner order, in whole texels, unlike the
    // 16.16 values that drawTexturedSpan takes.
    void textured(const std::array<int, 9>& c, const std::array<int, 6>& uv)
    {
        drawTexturedTriangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], uv[0], uv[1],
                             uv[2], uv[3], uv[4], uv[5], texture, frame, depth);
    }

    FrameBuffer frame;
    DepthBuffer depth;
    std::array<std::uint32_t, textureSide * textureSide> texture;
};

// The corners (10, 10), (20, 10), (10, 20): row y covers columns 10 to
// 29 - y, for rows 10 to 19; the bottom row 20 is never drawn.
bool insideRightTriangle(int column, int row)
{
    // The slanted edge is exclusive on the right: row 10 covers columns 10 to 19, and row 19
    // covers column 10 alone.
    return row >= 10 && row <= 19 && column >= 10 && column <= 29 - row;
}

// The six orders include both windings, so the filler has to sort the corners itself and must not
// drop a triangle for facing away.
TEST_F(Rasterizer, FlatTriangleCoversItsRowsInAnyCornerOrder)
{
    const std::array<int, 3> corners[3] = {{10, 10, -1000}, {20, 10, -1000}, {10, 20, -1000}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        SetUp();
        const auto& a = corners[order[0]];
        const auto& b = corners[order[1]];
        const auto& c = corners[order[2]];
        flat({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]}, red);
        for (int row = 0; row < frameRows; ++row) {
            for (int column = 0; column < frameColumns; ++column) {
                const bool inside = insideRightTriangle(column, row);
                ASSERT_EQ(pixel(column, row), inside ? red : 0u) << column << "," << row;
                ASSERT_EQ(depthAt(column, row), inside ? -1000 * 65536 : clearDepth);
            }
        }
    }
}

// All gradients are whole numbers per pixel, which allows exact comparison. Pixel (12, 13) must
// show texel (2, 3) at depth -1000 + 6 + 2 = -992, stored as -992 * 65536.
TEST_F(Rasterizer, TexturedTriangleInterpolatesTexelsAndDepth)
{
    // u = column - 10, v = row - 10, depth = -1000 + 2 (row - 10) + (column - 10).
    textured({10, 10, -1000, 20, 10, -990, 10, 20, -980}, {0, 0, 10, 0, 0, 10});
    for (int row = 0; row < frameRows; ++row) {
        for (int column = 0; column < frameColumns; ++column) {
            if (!insideRightTriangle(column, row)) {
                ASSERT_EQ(pixel(column, row), 0u) << column << "," << row;
                continue;
            }
            ASSERT_EQ(pixel(column, row), texel(column - 10, row - 10)) << column << "," << row;
            ASSERT_EQ(depthAt(column, row), (-1000 + 2 * (row - 10) + (column - 10)) * 65536);
        }
    }
}

// At equal depth the first triangle stays, so red survives a second draw at -1000 and gives way
// only at -999. The stored depth must be the nearer of the two in each case.
TEST_F(Rasterizer, OnlyAStrictlyNearerDepthOverwrites)
{
    const struct {
        int depth;
        std::uint32_t expected;
    } cases[] = {{-1000, red}, {-999, blue}, {-1001, red}};
    for (const auto& c : cases) {
        SCOPED_TRACE("second depth " + std::to_string(c.depth));
        SetUp();
        flat({10, 10, -1000, 20, 10, -1000, 10, 20, -1000}, red);
        flat({10, 10, c.depth, 20, 10, c.depth, 10, 20, c.depth}, blue);
        EXPECT_EQ(pixel(10, 10), c.expected);
        EXPECT_EQ(pixel(10, 19), c.expected);
        EXPECT_EQ(depthAt(10, 10), std::max(-1000, c.depth) * 65536);
    }
}

// A triangle's top row is drawn and its bottom row is not: corners down to row 50 end at row 49,
// and a triangle lying wholly on row 30 has no rows at all.
TEST_F(Rasterizer, RowsAreClippedToTheFrame)
{
    const struct {
        const char* what;
        std::array<int, 9> corners;
        int firstRow, lastRow;  // -1: nothing drawn
    } cases[] = {
        {"rows -5, 10, 60", {10, -5, -9, 60, 10, -9, 20, 60, -9}, 0, 49},
        {"rows 51, 52, 60", {10, 51, -9, 60, 52, -9, 20, 60, -9}, -1, -1},
        {"rows -10, -5, -1", {10, -10, -9, 60, -5, -9, 20, -1, -9}, -1, -1},
        {"all on row 30", {10, 30, -9, 40, 30, -9, 70, 30, -9}, -1, -1},
        {"down to row 50", {10, 45, -9, 60, 45, -9, 10, 50, -9}, 45, 49},
        {"from row 49", {10, 49, -9, 60, 49, -9, 10, 52, -9}, 49, 49},
        {"columns -10, -5, -1", {-10, 10, -9, -5, 12, -9, -1, 30, -9}, -1, -1},
        {"columns 80, 90, 100", {80, 10, -9, 90, 12, -9, 100, 30, -9}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool withTexture : {false, true}) {
            SetUp();
            // With all texel coordinates 0 the textured draw writes texel (0, 0), which is nonzero
            // and therefore still counts as drawn.
            withTexture ? textured(c.corners, {0, 0, 0, 0, 0, 0}) : flat(c.corners, red);
            const std::vector<int> rows = drawnRows();
            if (c.firstRow < 0) {
                EXPECT_TRUE(untouched());
                continue;
            }
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front(), c.firstRow);
            EXPECT_EQ(rows.back(), c.lastRow);
            // Together with the first and last row, the count proves there are no gaps: 0 to 49
            // must give 50 rows.
            EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.lastRow - c.firstRow + 1));
        }
    }
}

// Clipping must advance depth and texel by the columns cut off, not restart them at the frame's
// edge. For the span -5 to 5 the depth step is 10 units a column, so column 0 shows texel column 5
// at depth -950.
TEST_F(Rasterizer, ClippedSpansKeepTheirUnclippedValues)
{
    const int leftDepth = -1000 * 65536;
    const int rightDepth = -900 * 65536;
    const struct {
        int left, right, firstColumn, lastColumn;
    } cases[] = {
        {-5, 5, 0, 4},
        {75, 90, 75, 79},
        {-20, 100, 0, 79},
        {3, 4, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " to " + std::to_string(c.right));
        SetUp();
        const int width = c.right - c.left;
        // u runs from 0 to the width in 16.16, which is exactly one texel per column; v stays at
        // 7. The offset 3 * frameColumns selects row 3.
        drawTexturedSpan(c.left, c.right, leftDepth, rightDepth, 0, width * 65536, 7 * 65536,
                         7 * 65536, 3 * frameColumns, texture, frame, depth);
        // The division truncates, and the expected depths build on that truncated step. For width
        // 15 it is 6553600 / 15 = 436906, so column 79 must hold leftDepth + 4 * 436906.
        const int depthStep = (rightDepth - leftDepth) / width;
        for (int column = 0; column < frameColumns; ++column) {
            if (column < c.firstColumn || column > c.lastColumn) {
                EXPECT_EQ(pixel(column, 3), 0u) << column;
                continue;
            }
            EXPECT_EQ(pixel(column, 3), texel(column - c.left, 7)) << column;
            EXPECT_EQ(depthAt(column, 3), leftDepth + (column - c.left) * depthStep) << column;
        }
        EXPECT_EQ(drawnRows(), std::vector<int>{3});

        SetUp();
        drawFlatSpan(c.left, c.right, leftDepth, rightDepth, 3 * frameColumns, red, frame, depth);
        for (int column = 0; column < frameColumns; ++column) {
            const bool drawn = column >= c.firstColumn && column <= c.lastColumn;
            EXPECT_EQ(pixel(column, 3), drawn ? red : 0u) << column;
            EXPECT_EQ(depthAt(column, 3),
                      drawn ? leftDepth + (column - c.left) * depthStep : clearDepth);
        }
    }
}

// The right end is exclusive, so -10 to 0 stops just short of column 0 and 10 to 10 is empty.
// Depth -9 would beat the cleared depth, so a pixel wrongly visited would show. No reset is needed
// between spans because each must leave the buffers as it found them.
TEST_F(Rasterizer, EmptyAndReversedSpansDrawNothing)
{
    const int spans[][2] = {{10, 10}, {20, 10}, {80, 90}, {-10, 0}, {-5, -1}, {5, -5}};
    for (const auto& span : spans) {
        SCOPED_TRACE(std::to_string(span[0]) + " to " + std::to_string(span[1]));
        drawTexturedSpan(span[0], span[1], -9, -9, 0, 0, 0, 0, 0, texture, frame, depth);
        drawFlatSpan(span[0], span[1], -9, -9, 0, red, frame, depth);
        EXPECT_TRUE(untouched());
    }
}

// Coordinates wrap modulo 256 in both directions: 300 becomes 44, -1 becomes 255 and -257 becomes
// 255.
TEST_F(Rasterizer, TextureCoordinatesWrap)
{
    const struct {
        int u, v, column, row;
    } cases[] = {{300, 5, 44, 5}, {-1, 5, 255, 5}, {5, 300, 5, 44}, {5, -1, 5, 255},
                 {256, 512, 0, 0}, {-256, -257, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.u) + ", " + std::to_string(c.v));
        drawTexturedSpan(0, 1, -9, -9, c.u * 65536, c.u * 65536, c.v * 65536, c.v * 65536, 0,
                         texture, frame, depth);
        EXPECT_EQ(pixel(0, 0), texel(c.column, c.row));
        // Every case draws pixel (0, 0) at the same depth, so without this reset the next one
        // would fail the strictly-nearer test and leave the old texel.
        SetUp();
    }
    // Through the triangle filler as well.
    textured({10, 10, -9, 20, 10, -9, 10, 20, -9}, {300, -1, 300, -1, 300, -1});
    EXPECT_EQ(pixel(12, 12), texel(44, 255));
}

// A triangle reaching past -16384..16383 is walked in 64 bits. Texel
// coordinates shifted by a multiple of 256 name the same texels, so every
// triangle drawn both ways must give the same pixels and depths.
TEST_F(Rasterizer, WideWalkDrawsWhatTheNarrowOneDraws)
{
    std::mt19937 random(1214);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // These buffers receive the unshifted triangles and the fixture's the shifted ones. Both pairs
    // start out cleared and are never reset in the loop, so the depth test against earlier
    // triangles is compared as well.
    FrameBuffer narrowFrame{};
    DepthBuffer narrowDepth{};
    narrowDepth.fill(clearDepth);
    int drawn = 0;
    for (int t = 0; t < 400; ++t) {
        std::array<int, 9> corners;
        std::array<int, 6> uv;
        for (int k = 0; k < 3; ++k) {
            corners[k * 3] = between(-120, 200);
            corners[k * 3 + 1] = between(-80, 130);
            corners[k * 3 + 2] = between(-3000, -1);
            uv[k * 2] = between(-300, 300);
            uv[k * 2 + 1] = between(-300, 300);
        }
        drawTexturedTriangle(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                             corners[6], corners[7], corners[8], uv[0], uv[1], uv[2], uv[3], uv[4], uv[5],
                             texture, narrowFrame, narrowDepth);
        // The smallest shift is 256 * 70 = 17920; even after an offset of 300 the other way, 17620
        // is still beyond the narrow range. u and v move in opposite directions, so both ends are
        // crossed.
        const int shift = 256 * between(70, 100) * (between(0, 1) ? 1 : -1);  // past 16383
        textured(corners, {uv[0] + shift, uv[1] - shift, uv[2] + shift, uv[3] - shift, uv[4] + shift,
                           uv[5] - shift});
        ASSERT_EQ(frame, narrowFrame) << "triangle " << t;
        ASSERT_EQ(depth, narrowDepth) << "triangle " << t;
    }
    for (std::uint32_t p : frame)
        drawn += p != 0;
    // Two empty frames would also compare equal; this makes sure the triangles really covered much
    // of the frame.
    EXPECT_GT(drawn, framePixels / 2);
}

// Corners anywhere in the int range: the frame lies deep inside the triangle
// (10^9 or more from every edge) and is covered whole; depths beyond what
// 16.16 holds are nearest at its largest value and never drawn when farther.
TEST_F(Rasterizer, TrianglesAtTheEndsOfTheIntRangeClipToTheFrame)
{
    // Whole depths in 16.16 end at 32767 and -32768. 40000 is therefore stored as INT32_MAX, while
    // -40000 lies below clearDepth and can't be strictly nearer than a cleared pixel.
    const struct {
        const char* what;
        int depth;
        bool drawn;
        std::int32_t stored;
    } cases[] = {
        {"in front", -1000, true, -1000 * 65536},
        {"too near for 16.16", 40000, true, INT32_MAX},
        {"nearest end", INT_MAX, true, INT32_MAX},
        {"too far for 16.16", -40000, false, clearDepth},
        {"farthest end", INT_MIN, false, clearDepth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int z = c.depth;
        for (bool withTexture : {false, true}) {
            SetUp();
            const std::array<int, 9> corners = {INT_MIN, INT_MIN, z, INT_MAX, 0, z, INT_MIN, INT_MAX, z};
            // All corners share one depth and one texel, so a single expected value holds for the
            // whole frame.
            withTexture ? textured(corners, {7, 9, 7, 9, 7, 9}) : flat(corners, red);
            const std::uint32_t colour = withTexture ? texel(7, 9) : red;
            for (int i = 0; i < framePixels; ++i) {
                ASSERT_EQ(frame[i], c.drawn ? colour : 0u) << i;
                ASSERT_EQ(depth[i], c.stored) << i;
            }
        }
    }
    // Depths from one end of the range to the other, across the frame.
    flat({INT_MIN, INT_MIN, INT_MIN, INT_MAX, 0, INT_MAX, INT_MIN, INT_MAX, 0}, red);
    textured({INT_MAX, INT_MIN, INT_MAX, INT_MIN, 5, INT_MIN, 40, INT_MAX, -5}, {INT_MIN, INT_MAX, 0, 0, INT_MAX, INT_MIN});
}

TEST_F(Rasterizer, SpansAtTheEndsOfTheIntRangeKeepTheirUnclippedValues)
{
    // Steps of 1 in depth and -1 in v from the ends of the range: at column 0
    // the depth is 0 and v is -1 (texel row 255).
    drawFlatSpan(INT_MIN, INT_MAX, INT_MIN, INT_MAX, 0, red, frame, depth);
    // The width is 2^32 - 1, more than an int holds, and column 0 lies 2^31 steps in. There u is 0
    // and v is INT_MAX - 2^31 = -1; by column 79 they reach only 79 and -80, far less than one
    // texel of 65536, so the whole row shows texel (0, 255).
    drawTexturedSpan(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 49 * frameColumns,
                     texture, frame, depth);
    for (int column = 0; column < frameColumns; ++column) {
        EXPECT_EQ(pixel(column, 0), red);
        EXPECT_EQ(depthAt(column, 0), column);
        EXPECT_EQ(pixel(column, 49), texel(0, 255));
        EXPECT_EQ(depthAt(column, 49), column);
    }
    EXPECT_EQ(drawnRows(), (std::vector<int>{0, 49}));
}

}  // namespace

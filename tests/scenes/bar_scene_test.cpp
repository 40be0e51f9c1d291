/*
 * Checks a scene that draws a textured, turning bar over a backdrop, with a white flash and a
 * brightness pulse on top. The data is followed in the order it is built: an outline, its
 * projected rows and depths per turning step, the tables of coverage, texture column and shade
 * made from those, and the frame that looks them up. Tables and animation values are globals that
 * the tests overwrite to isolate one rule at a time, so the fixture resets the animation before a
 * test and reloads the tables after it.
 */
#include "scenes/bar_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scene_fixtures.h"

namespace {

constexpr std::uint32_t white = 0x00ffffff;

class BarScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        buildTrigTables();
        loadBarScene();
    }

    // Every test starts from the tables as the loader built them and with
    // no flash or pulse, unless it sets them itself.
    void SetUp() override
    {
        // A negative flash leaves the picture alone, and the fired flag stops a new one from
        // starting.
        barFlash = -1.0f;
        barFlashFired = true;
        pulseB = 0.0f;
        // Order 12 comes before order 14, where the flash fires, so a test that clears the fired
        // flag still gets no flash by surprise.
        setSong(12, 0);
    }

    // The suite set-up loads the tables once, so whatever a test wrote into the outline, coverage,
    // shade, texture or backdrop must be undone here before the next test reads them.
    void TearDown() override { loadBarScene(); }

    PreserveSong song;
    Preserve<float, float, bool> state{barTime, barFlash, barFlashFired};
    FrameBuffer frame{};
    DepthBuffer depth{};
};

TEST_F(BarScene, OutlineIsAFiveLobedRingAroundTheAxis)
{
    for (int i = 0; i < barOutlinePoints; ++i) {
        SCOPED_TRACE(i);
        const double radius = std::hypot(profileX[i], profileY[i]);
        // The radius swings by 10 around 60; the bounds allow one unit beyond 50 and 70.
        EXPECT_GE(radius, 49.0);
        EXPECT_LE(radius, 71.0);
        EXPECT_EQ(profileTexU[i], 20 * i);
    }
    // The first point lies on the x axis at 6 * 10 - 1 * 10.
    EXPECT_EQ(profileX[0], 50);
    EXPECT_EQ(profileY[0], 0);
}

TEST_F(BarScene, ProjectedDepthsAndRowsStayInTheirRanges)
{
    const auto [minDepth, maxDepth] = std::minmax_element(profileDepth.begin(), profileDepth.end());
    const auto [minRow, maxRow] = std::minmax_element(profileRow.begin(), profileRow.end());
    EXPECT_GE(*minDepth, -875);
    EXPECT_LE(*maxDepth, -725);
    // Row -1 lies above the screen, so the visibility walk has to cope with segments that begin
    // outside the frame.
    EXPECT_EQ(*minRow, -1);
    EXPECT_EQ(*maxRow, 51);
}

TEST_F(BarScene, EveryTurningStepCoversFortyToFortyThreeRows)
{
    std::set<int> shades;
    for (int j = 0; j < barTurnSteps; ++j) {
        SCOPED_TRACE(j);
        int covered = 0;
        for (int r = 0; r < frameRows; ++r) {
            const int k = r * barTurnSteps + j;
            covered += barCovered[k];
            if (barCovered[k] == 0) {
                // Uncovered cells must hold zeros, not leftovers of an earlier build.
                EXPECT_EQ(barShade[k], 0);
                EXPECT_EQ(barTexColumn[k], 0);
                continue;
            }
            const int s = barShade[k] & 0xff;
            // The same grey sits in all three channels, so subtracting it darkens them equally.
            EXPECT_EQ(barShade[k], s | s << 8 | s << 16);
            shades.insert(s);
            EXPECT_GE(barTexColumn[k], 0);
            EXPECT_LT(barTexColumn[k], 1280);
        }
        EXPECT_GE(covered, 40);
        EXPECT_LE(covered, 43);
    }
    // A shade is the segment's depth step times 32, clamped: a step of 4 gives 128, while 8 would
    // give 256 and becomes 255.
    for (int s : shades)
        EXPECT_TRUE(s == 255 || s % 32 == 0) << s;
}

// An outline made up for turning step 0 (every other step keeps the real
// one): each segment shows one rule of the visibility walk.
TEST_F(BarScene, VisibilityKeepsTheNearestSegmentPerRow)
{
    struct Point {
        int row, depth;
    };
    Point points[barOutlinePoints];
    // The spare points share row 14, so the segments between them are level and add no coverage.
    std::fill(std::begin(points), std::end(points), Point{14, -900});
    points[0] = {-1, -800};   // segment 1 starts above the screen, down to
    points[1] = {3, -796};    // here: rows 0..2, nearer toward the bottom
    points[2] = {3, -900};    // segment 2 is level: skipped
    points[3] = {2, -895};    // segment 3 runs up: skipped
    points[4] = {10, -900};   // segment 4, rows 2..9, farther than segment 1 at row 2
    points[5] = {14, -890};   // segment 5, rows 10..13
    points[6] = {10, -900};   // segment 6 runs up
    // Segment 7 would give row 10 column 120; the expected 80 shows that on equal depth the
    // earlier segment stays.
    points[7] = {14, -890};   // segment 7 at exactly segment 5's depths: loses
    for (int i = 0; i < barOutlinePoints; ++i) {
        // The tables hold all turning steps of one point side by side, so this index is step 0 of
        // point i.
        profileRow[i * barTurnSteps] = points[i].row;
        profileDepth[i * barTurnSteps] = points[i].depth;
    }
    buildBarVisibility();

    struct Row {
        int covered, texColumn, shade;
    };
    const Row expected[16] = {
        // Segment 1 stepped once past row -1: depth -799, column 5; shade 4 * 32.
        {1, 5, 128}, {1, 10, 128}, {1, 15, 128},
        // Segment 4: columns 60 to 80 in 8 rows, drawing away (shade 0).
        {1, 62, 0}, {1, 65, 0}, {1, 67, 0}, {1, 70, 0}, {1, 72, 0}, {1, 75, 0}, {1, 77, 0},
        // Segment 5: a depth step of 10, shade clamped at 255.
        {1, 80, 255}, {1, 85, 255}, {1, 90, 255}, {1, 95, 255},
        {0, 0, 0}, {0, 0, 0},
    };
    for (int r = 0; r < frameRows; ++r) {
        SCOPED_TRACE(r);
        const Row& want = r < 16 ? expected[r] : expected[15];
        const int k = r * barTurnSteps;
        EXPECT_EQ(barCovered[k], want.covered);
        EXPECT_EQ(barTexColumn[k], want.texColumn);
        EXPECT_EQ(barShade[k], want.shade * 0x010101);
    }
}

// Textures whose texels name their own row, then their column (in two
// parts), and no shading: every covered pixel tells where it was fetched.
IndexedImage namingTexture(int (*name)(int row, int column))
{
    IndexedImage texture;
    texture.indices.resize(1280 * 256);
    // A texel is one byte, so a column up to 1279 can't be named whole. Its low eight bits and its
    // fifth, at most 255, pin it down together, since columns within one group of five differ in
    // their low bits.
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 1280; ++column)
            texture.indices[static_cast<std::size_t>(row * 1280 + column)] = static_cast<std::uint8_t>(name(row, column));
    // The palette keeps the index in the low byte, and none of its colours equals the magenta
    // backdrop used below.
    for (int i = 0; i < 256; ++i)
        texture.palette[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(0x010000 + i);
    texture.reached = texture.indices.size();
    return texture;
}

TEST_F(BarScene, EachColumnShowsOneTurningStepAtItsTextureRow)
{
    const struct {
        const char* named;
        int (*name)(int row, int column);
    } namings[] = {
        {"row", [](int row, int) { return row; }},
        {"column, low bits", [](int, int column) { return column & 255; }},
        {"column, in fives", [](int, int column) { return column / 5; }},
    };
    barBackdrop.assign(framePixels, 0x00ff00ff);
    barShade.fill(0);
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.named);
        barTexture = namingTexture(naming.name);
        for (float time : {0.0f, 37.0f, 1000.0f}) {
            SCOPED_TRACE(time);
            barTime = time;
            barScene(frame, depth, 0.0f);
            const int it = static_cast<int>(time);
            for (int x = 0; x < frameColumns; ++x) {
                SCOPED_TRACE(x);
                // The turning step depends on both time and column, which twists the bar across
                // the screen. Products are cut toward zero before masking, and the masks also wrap
                // negative values into the table range.
                const int c = 2 * it + 4 * x;
                const int e = 4 * it + 4 * x - static_cast<int>(cosTable[c & 1023] * -250.0);
                const int d = static_cast<int>(sinTable[e & 1023] * -100.0);
                const int j = (2 * it - d) & 511;
                // Column 79 gives 252.8, cut to 252.
                const int textureRow = static_cast<int>(x * static_cast<double>(3.2f)) & 255;
                if (x == 0) {
                    EXPECT_EQ(textureRow, 0);
                }
                if (x == 79) {
                    EXPECT_EQ(textureRow, 252);
                }
                for (int r = 0; r < frameRows; ++r) {
                    const int k = r * barTurnSteps + j;
                    const std::uint32_t pixel = frame[r * frameColumns + x];
                    if (barCovered[k] == 1)
                        ASSERT_EQ(pixel, static_cast<std::uint32_t>(0x010000 + naming.name(textureRow, barTexColumn[k])))
                            << r;
                    else
                        ASSERT_EQ(pixel, 0x00ff00ffu) << r;
                }
            }
        }
    }
}

TEST_F(BarScene, ShadeIsSubtractedPerChannelDownToZero)
{
    barTexture = namingTexture([](int, int) { return 7; });
    // Less 0x20 per channel, 0x80 leaves 0x60, 0x60 leaves 0x40, and 0x10 stops at 0 without
    // borrowing from its neighbour.
    barTexture.palette[7] = 0x00806010;
    barShade.fill(0x00202020);
    barCovered.fill(1);
    barScene(frame, depth, 0.0f);
    for (std::uint32_t pixel : frame)
        ASSERT_EQ(pixel, 0x00604000u);
}

TEST_F(BarScene, PulseScalesEveryChannelAndDecays)
{
    barCovered.fill(0);  // the frame is the backdrop alone
    barBackdrop.assign(framePixels, 40 | 100 << 8 | 0 << 16);
    struct Case {
        float pulse;
        float ticks;
        std::uint32_t pixel;
        float pulseAfter;
    };
    // Channels are scaled by 1 + 3 * pulse and clamped at 255: pulse 1 turns 40 into 160 and 100
    // into 255. The frame uses the pulse as it was before the decay of 0.4 per tick.
    const Case cases[] = {
        {0.0f, 1.0f, 40 | 100 << 8, 0.0f},
        {1.0f, 0.0f, 160 | 255 << 8, 1.0f},
        {1.0f, 1.0f, 160 | 255 << 8, 0.6f},
        {0.5f, 0.5f, 100 | 250 << 8, 0.3f},
        {0.25f, 1.0f, 70 | 175 << 8, 0.0f},  // never left below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulse);
        pulseB = c.pulse;
        barScene(frame, depth, c.ticks);
        EXPECT_EQ(frame[0], c.pixel);
        EXPECT_EQ(frame[framePixels - 1], c.pixel);
        EXPECT_FLOAT_EQ(pulseB, c.pulseAfter);
    }
}

TEST_F(BarScene, FirstFrameIsWhiteAndFadesUnclamped)
{
    barFlash = 255.0f;
    barFlashFired = false;
    barScene(frame, depth, 1.0f);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return p == white; }));
    EXPECT_FLOAT_EQ(barFlash, 240.0f);
    EXPECT_FALSE(barFlashFired);

    // The flash loses 15 per tick and may run below zero: 5 becomes -10, then -25.
    barFlash = 5.0f;
    barScene(frame, depth, 1.0f);
    EXPECT_FLOAT_EQ(barFlash, -10.0f);
    barScene(frame, depth, 1.0f);
    EXPECT_FLOAT_EQ(barFlash, -25.0f);
}

TEST_F(BarScene, FlashFiresOnceFromOrderFourteen)
{
    barFlashFired = false;
    const auto isWhite = [this] {
        return std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return p == white; });
    };
    for (int order : {12, 13}) {
        setSong(order, 0);
        barScene(frame, depth, 1.0f);
        EXPECT_FALSE(isWhite()) << order;
        EXPECT_FALSE(barFlashFired);
    }
    setSong(14, 0);
    barScene(frame, depth, 1.0f);
    EXPECT_TRUE(isWhite());
    EXPECT_TRUE(barFlashFired);
    EXPECT_FLOAT_EQ(barFlash, 240.0f);

    for (int order : {14, 15, 16}) {
        // A second firing would leave 240 here; -16 is just the usual 15 taken from -1.
        barFlash = -1.0f;
        setSong(order, 0);
        barScene(frame, depth, 1.0f);
        EXPECT_FALSE(isWhite()) << order;
        EXPECT_FLOAT_EQ(barFlash, -16.0f);
    }
}

TEST_F(BarScene, DoesNotTouchTheDepthBuffer)
{
    // An arbitrary marker value reveals any write to the buffer.
    depth.fill(12345);
    barScene(frame, depth, 1.0f);
    EXPECT_TRUE(std::all_of(depth.begin(), depth.end(), [](std::int32_t d) { return d == 12345; }));
}

}  // namespace

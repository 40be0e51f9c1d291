/*
 * Checks the building blocks of a tunnel effect against plain formulas. PolarTerms tabulates a
 * distance and an angle term for each offset from a centre, addCentreTerms adds these for every
 * pixel into two sums, and lookupTunnelTexture turns the sums into texels. SpotMask is separate:
 * it holds a round patch of amounts that is subtracted from the frame. A table has to be built
 * before use, with a reach that covers every offset the centres can produce.
 */
#include "scenes/polar_tunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The terms as the tunnels define them, computed directly.
int directDistance(int x, int y)
{
    // The origin is given 0 to avoid a division by zero; elsewhere the quotient is truncated, so
    // 1500 / 5 is 300 for (3, 4).
    return x == 0 && y == 0 ? 0 : static_cast<int>(1500.0 / std::sqrt(static_cast<double>(x * x + y * y)));
}

int directAngle(int x, int y, float scale)
{
    return static_cast<int>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * scale);
}

// Slightly above 512 / pi, so that half a turn gives 512.015 and truncates to 512, not 511. The
// second scale is half of it and puts half a turn at 256.
constexpr float firstScale = 162.97946f;
constexpr float secondScale = 81.48973f;

TEST(PolarTerms, EveryTabulatedOffsetHoldsTheDirectTerms)
{
    struct Reach {
        int x, y;
        float scale;
    };
    for (const Reach reach : {Reach{130, 85, firstScale}, Reach{84, 85, secondScale}}) {
        SCOPED_TRACE(testing::Message() << "reach " << reach.x << " x " << reach.y);
        PolarTerms terms;
        terms.build(reach.x, reach.y, reach.scale);
        // The table is half open: offsets run from -reach up to reach - 1, which is 260 by 170
        // entries for the first one.
        for (int y = -reach.y; y < reach.y; ++y)
            for (int x = -reach.x; x < reach.x; ++x) {
                const int i = terms.indexOf(x, y);
                ASSERT_EQ(terms.distanceAt(i), directDistance(x, y)) << x << ", " << y;
                ASSERT_EQ(terms.angleAt(i), directAngle(x, y, reach.scale)) << x << ", " << y;
            }
    }
}

TEST(PolarTerms, KnownTerms)
{
    struct Case {
        int x, y, distance, angle;
    };
    // The angle jumps at the negative x axis: (-5, 0) has 512, but (-5, -1) just beside it has
    // -479. Truncation goes toward zero, so -479.8 becomes -479.
    const Case cases[] = {
        {0, 0, 0, 0},       // the polar origin itself
        {1, 0, 1500, 0},
        {3, 4, 300, 151},   // atan2(4, 3) * 162.97946 = 151.1
        {-5, 0, 300, 512},  // the negative x axis: pi * 162.97946 = 512.015
        {-5, -1, 294, -479},
        {0, 1, 1500, 256},
        {0, -1, 1500, -256},
        {-130, -85, 9, -417},  // the farthest corner
    };
    PolarTerms terms;
    terms.build(130, 85, firstScale);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const int i = terms.indexOf(c.x, c.y);
        EXPECT_EQ(terms.distanceAt(i), c.distance);
        EXPECT_EQ(terms.angleAt(i), c.angle);
    }
}

// Whatever the wandering, every pixel's offset stays inside the table, and
// each centre adds exactly its direct terms.
TEST(PolarTerms, CentresAtTheirFarthestAddTheDirectTerms)
{
    PolarTerms terms;
    terms.build(130, 85, firstScale);
    // Each entry is base and sign for the distance, then for the angle, so one centre subtracts
    // its terms and the other adds them.
    const CentreAdds adds[] = {{255, -1, 255, -1}, {37, 1, -37, 1}};
    for (const int ox : {-90, -1, 0, 90})
        for (const int oy : {-60, 0, 7, 60})
            for (const CentreAdds& add : adds) {
                SCOPED_TRACE(testing::Message() << "offset " << ox << ", " << oy << " base " << add.distanceBase);
                TermSums distanceSum, angleSum;
                // Different nonzero starting values reveal a sum that is overwritten instead of
                // added to, or the two being swapped.
                distanceSum.fill(1000);
                angleSum.fill(-1000);
                addCentreTerms(terms, ox, oy, add, distanceSum, angleSum);
                for (int r = 0; r < frameRows; ++r)
                    for (int c = 0; c < frameColumns; ++c) {
                        // The extreme offsets just fit the reach of 130 and 85: x runs from -40 -
                        // 90 = -130 to 39 + 90 = 129, and y from -85 to 84. With (1, 0) and the
                        // first entry, the distance sum is 1000 + 255 - 1500 = -245.
                        const int x = c - 40 + ox, y = r - 25 + oy;
                        const int i = r * frameColumns + c;
                        ASSERT_EQ(distanceSum[i],
                                  1000 + add.distanceBase + add.distanceSign * directDistance(x, y));
                        ASSERT_EQ(angleSum[i],
                                  -1000 + add.angleBase + add.angleSign * directAngle(x, y, firstScale));
                    }
            }
}

TEST(TunnelTexture, HalvesSumsTowardMinusInfinityAndWraps)
{
    // Two textures: each texel names its own row, then its own column.
    IndexedImage rows, columns;
    for (IndexedImage* texture : {&rows, &columns}) {
        texture->indices.resize(256 * 256);
        for (int i = 0; i < 256; ++i)
            texture->palette[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(0x010000 + i);
        texture->reached = texture->indices.size();
    }
    for (int i = 0; i < 256 * 256; ++i) {
        rows.indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 256);
        columns.indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 256);
    }

    struct Case {
        int distance, angle, it, row, column;
    };
    // The row comes from the angle sum and the column from the distance sum: each is halved, has
    // it added and is then taken modulo 256. For 100, -100 and -60, the row is -50 - 60 = -110, or
    // 146, and the column is 50 - 60 = -10, or 246.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {3, 5, 0, 2, 1},
        {-3, -5, 0, 253, 254},  // -3 >> 1 is -2, not -1
        {-1, -2, 0, 255, 255},
        {510, 511, 1, 0, 0},    // 255 + 1 and 255 + 1 wrap to 0
        {100, -100, -60, 146, 246},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sums " << c.distance << ", " << c.angle << " it " << c.it);
        TermSums distanceSum, angleSum;
        distanceSum.fill(c.distance);
        angleSum.fill(c.angle);
        FrameBuffer frame;
        frame.fill(0xFFFFFFFF);
        lookupTunnelTexture(frame, rows, distanceSum, angleSum, c.it);
        EXPECT_EQ(frame[0], static_cast<std::uint32_t>(0x010000 + c.row));
        // The sums are uniform, so the last pixel must equal the first; it also shows that the
        // loop reaches the end of the frame.
        EXPECT_EQ(frame[3999], frame[0]);
        lookupTunnelTexture(frame, columns, distanceSum, angleSum, c.it);
        EXPECT_EQ(frame[0], static_cast<std::uint32_t>(0x010000 + c.column));
        EXPECT_EQ(frame[3999], frame[0]);
    }
}

TEST(SpotMask, AmountsFallWithDistanceFromTheCentre)
{
    SpotMask small;
    small.build(8, 4.0, 80.0);
    // The amount is (radius - distance) * strength, truncated and held within 0 to 255. The centre
    // is at index size / 2, so row 0 is 4 away and gets 0, while row 7 is only 3 away.
    EXPECT_EQ(small.amountAt(4, 4), 255);  // (4 - 0) * 80 = 320, clamped
    EXPECT_EQ(small.amountAt(4, 5), 240);
    EXPECT_EQ(small.amountAt(3, 4), 240);
    EXPECT_EQ(small.amountAt(5, 5), 206);  // (4 - sqrt 2) * 80 = 206.9
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(small.amountAt(0, i), 0) << "first row, column " << i;
        EXPECT_EQ(small.amountAt(i, 0), 0) << "first column, row " << i;
    }

    SpotMask large;
    large.build(32, 16.0, 35.0);
    EXPECT_EQ(large.amountAt(16, 16), 255);
    EXPECT_EQ(large.amountAt(16, 24), 255);  // distance 8: 280, clamped
    EXPECT_EQ(large.amountAt(16, 25), 245);  // distance 9
    EXPECT_EQ(large.amountAt(16, 0), 0);     // distance 16
    EXPECT_EQ(large.amountAt(0, 0), 0);
}

TEST(SpotMask, DarkensEachChannelAndClipsToTheFrame)
{
    SpotMask spot;
    spot.build(8, 4.0, 80.0);
    constexpr std::uint32_t sample = 0x00FF640A;  // red 10, green 100, blue 255

    struct Case {
        int left, top;
    };
    // One patch lies inside, some hang over an edge and some just miss the frame. At left -3, mask
    // columns 3 to 7 land on pixels 0 to 4, so clipping must also skip the hidden columns of the
    // mask.
    const Case cases[] = {{36, 21}, {-3, 10}, {76, 46}, {-8, 10}, {80, 0}, {0, -8}, {0, 50}, {-7, -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top-left " << c.left << ", " << c.top);
        FrameBuffer frame;
        frame.fill(sample);
        spot.stamp(frame, c.left, c.top);
        for (int y = 0; y < frameRows; ++y)
            for (int x = 0; x < frameColumns; ++x) {
                const int row = y - c.top, column = x - c.left;
                std::uint32_t expected = sample;
                if (row >= 0 && row < 8 && column >= 0 && column < 8) {
                    const int amount = spot.amountAt(row, column);
                    // Each channel stops at 0 separately, with no borrowing from its neighbour: an
                    // amount of 206 leaves red and green at 0 and blue at 49.
                    const int red = std::max(0, 10 - amount), green = std::max(0, 100 - amount),
                              blue = std::max(0, 255 - amount);
                    expected = static_cast<std::uint32_t>(red | green << 8 | blue << 16);
                }
                ASSERT_EQ(frame[y * frameColumns + x], expected) << "pixel " << x << ", " << y;
            }
    }
}

}  // namespace

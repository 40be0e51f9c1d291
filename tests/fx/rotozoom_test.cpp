#include "fx/rotozoom.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/trig_tables.h"

namespace {

// Every texel names its own position: red = column, green = row.
std::vector<std::uint32_t> positionTexture()
{
    std::vector<std::uint32_t> texture;
    for (std::uint32_t row = 0; row < 256; ++row)
        for (std::uint32_t column = 0; column < 256; ++column)
            texture.push_back(column | row << 8);
    return texture;
}

int sampledColumn(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }
int sampledRow(std::uint32_t pixel) { return static_cast<int>(pixel >> 8 & 0xFF); }

class Rotozoom : public testing::Test {
protected:
    void SetUp() override
    {
        buildTrigTables();
        frame.fill(0);
    }

    std::uint32_t at(int column, int row) const { return frame[row * frameColumns + column]; }

    std::vector<std::uint32_t> texture = positionTexture();
    FrameBuffer frame;
};

TEST_F(Rotozoom, UprightAtAngleZeroWithTheCentreTexelInTheMiddle)
{
    rotozoom(texture.data(), 256, 256, 0, 1.0f, 1.0f, frame);
    for (int row = 0; row < frameRows; ++row)
        for (int column = 0; column < frameColumns; ++column) {
            ASSERT_EQ(sampledColumn(at(column, row)), column + 88) << column << "," << row;
            ASSERT_EQ(sampledRow(at(column, row)), row + 103) << column << "," << row;
        }
}

struct Sample {
    int column;
    int row;
    int textureColumn;
    int textureRow;
};

struct SampleCase {
    const char* what;
    int angle;
    float zoom;
    std::vector<Sample> samples;
};

TEST_F(Rotozoom, SamplesWhereTheFixedPointRotationPoints)
{
    const SampleCase cases[] = {
        {"zoom 2 skips every other texel", 0, 2.0f, {{41, 25, 130, 128}, {39, 24, 126, 126}, {40, 25, 128, 128}}},
        // Truncation toward zero sends -1, 0 and 1 all to the centre texel.
        {"zoom 0.5 triples the centre", 0, 0.5f, {{38, 25, 127, 128}, {39, 25, 128, 128}, {41, 25, 128, 128}, {42, 25, 129, 128}}},
        // Half a turn: the cosine is -65535, not -65536, so two rows and two
        // columns meet on the centre texel.
        {"half turn", 512, 1.0f,
         {{0, 0, 167, 152}, {79, 49, 89, 104}, {39, 24, 128, 128}, {40, 25, 128, 128}}},
        {"half turn, unmasked angle", 512 + 1024, 1.0f, {{0, 0, 167, 152}, {79, 49, 89, 104}}},
        {"half turn, negative angle", -512, 1.0f, {{0, 0, 167, 152}, {79, 49, 89, 104}}},
        // Positions left of and above the texture wrap round to its far side.
        {"zoom 8 wraps below 0", 0, 8.0f, {{0, 0, 64, 184}, {79, 49, 184, 64}}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        frame.fill(0);
        rotozoom(texture.data(), 256, 256, c.angle, c.zoom, 1.0f, frame);
        for (const Sample& s : c.samples) {
            EXPECT_EQ(sampledColumn(at(s.column, s.row)), s.textureColumn) << s.column << "," << s.row;
            EXPECT_EQ(sampledRow(at(s.column, s.row)), s.textureRow) << s.column << "," << s.row;
        }
    }
}

TEST_F(Rotozoom, AddsScaledTexelsWithSaturation)
{
    std::vector<std::uint32_t> plain(256 * 256, 0x001465FF);  // red 255, green 101, blue 20
    rotozoom(plain.data(), 256, 256, 100, 1.0f, 0.5f, frame);
    EXPECT_EQ(at(0, 0), 0x000A327Fu);  // halves, rounded down
    rotozoom(plain.data(), 256, 256, 100, 1.0f, 1.0f, frame);
    rotozoom(plain.data(), 256, 256, 300, 1.0f, 1.0f, frame);
    EXPECT_EQ(at(79, 49), 0x0032FCFFu);  // blue 10 + 20 + 20, green 50 + 101 + 101, red full
}

TEST_F(Rotozoom, RewritesEveryPixelWithTheTopByteClear)
{
    frame.fill(0xFF102030);
    rotozoom(texture.data(), 256, 256, 0, 1.0f, 0.0f, frame);
    for (int i = 0; i < framePixels; ++i)
        ASSERT_EQ(frame[i], 0x00102030u) << "pixel " << i;
}

TEST_F(Rotozoom, WrapsTexturesOfAnySize)
{
    // A 3 x 2 texture seen at zoom 1: the centre texel (1, 1) in the middle,
    // repeating every 3 columns and 2 rows.
    const std::vector<std::uint32_t> small{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    rotozoom(small.data(), 3, 2, 0, 1.0f, 1.0f, frame);
    EXPECT_EQ(at(40, 25), 0x05u);
    EXPECT_EQ(at(41, 25), 0x06u);
    EXPECT_EQ(at(42, 25), 0x04u);
    EXPECT_EQ(at(39, 25), 0x04u);
    EXPECT_EQ(at(40, 24), 0x02u);
    EXPECT_EQ(at(0, 0), 0x01u);  // (-40 + 1) mod 3 = 0, (-25 + 1) mod 2 = 0
    EXPECT_EQ(at(1, 0), 0x02u);  // (-39 + 1) mod 3 = 1, not -2
    EXPECT_EQ(at(0, 1), 0x04u);  // (-24 + 1) mod 2 = 1, not -1
}

}  // namespace

#include "fx/blit.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// A source pixel that names its own position: red = column + 1,
// green = row + 1, never 0, so the frame shows which texel landed where.
std::uint32_t positionPixel(int column, int row)
{
    return static_cast<std::uint32_t>(column + 1) | static_cast<std::uint32_t>(row + 1) << 8 | 0x400000;
}

std::vector<std::uint32_t> positionImage(int width, int height)
{
    std::vector<std::uint32_t> image;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            image.push_back(positionPixel(column, row));
    return image;
}

// Frame pixels nothing has touched keep this value.
constexpr std::uint32_t untouched = 0xFF000000;

struct Rectangle {
    int dstWidth;
    int dstHeight;
    int centreColumn;
    int centreRow;
};

// Where a destination pixel samples the source, worked out for that pixel
// alone: its place in the whole rectangle, scaled by the 16.16 step.
std::uint32_t expectedPixel(const Rectangle& r, int srcWidth, int srcHeight, int x, int y)
{
    const int left = r.centreColumn - r.dstWidth / 2;
    const int top = r.centreRow - r.dstHeight / 2;
    const int j = x - left;
    const int i = y - top;
    if (r.dstWidth <= 0 || r.dstHeight <= 0 || j < 0 || j >= r.dstWidth || i < 0 || i >= r.dstHeight)
        return untouched;
    const long long xStep = srcWidth * 65536LL / r.dstWidth;
    const long long yStep = srcHeight * 65536LL / r.dstHeight;
    return positionPixel(static_cast<int>(j * xStep / 65536), static_cast<int>(i * yStep / 65536));
}

TEST(Blit, ClipsOnEverySideWithoutShiftingThePicture)
{
    const Rectangle rectangles[] = {
        {80, 50, 40, 25},     // exactly the frame
        {80, 50, 0, 25},      // left half hidden
        {80, 50, 79, 25},     // right half hidden
        {80, 50, 40, 0},      // top half hidden
        {80, 50, 40, 49},     // bottom half hidden
        {120, 75, 40, 25},    // stretched past all four sides
        {30, 20, 3, 2},       // shrunk, over the top-left corner
        {31, 21, 78, 48},     // odd sizes over the bottom-right corner
        {81, 10, 40, 25},     // last column just off the right edge
        {80, 102, 40, 100},   // only its first row, in frame row 49
        {80, 101, 40, 100},   // wholly below
        {80, 50, -40, 25},    // ends just left of the frame
        {80, 50, 119, 25},    // only its first column, in frame column 79
        {80, 50, 40, -25},    // ends just above
        {7, 5, -3, 25},       // centre left of the frame
        {0, 50, 40, 25},
        {80, 0, 40, 25},
        {-10, 50, 40, 25},
    };
    const std::vector<std::uint32_t> image = positionImage(80, 50);
    for (const Rectangle& r : rectangles) {
        SCOPED_TRACE(testing::Message() << r.dstWidth << "x" << r.dstHeight << " at " << r.centreColumn
                                        << "," << r.centreRow);
        FrameBuffer frame;
        frame.fill(untouched);
        blitAdd(image.data(), frame.data(), 80, 50, r.dstWidth, r.dstHeight, r.centreColumn, r.centreRow,
                1.0f);
        for (int y = 0; y < frameRows; ++y)
            for (int x = 0; x < frameColumns; ++x)
                ASSERT_EQ(frame[y * frameColumns + x], expectedPixel(r, 80, 50, x, y))
                    << "column " << x << ", row " << y;
    }
}

TEST(Blit, HiddenPartsStillAdvanceTheSource)
{
    const std::vector<std::uint32_t> image = positionImage(80, 50);
    FrameBuffer frame;

    frame.fill(untouched);
    blitAdd(image.data(), frame.data(), 80, 50, 80, 50, 0, 25, 1.0f);
    EXPECT_EQ(frame[0], positionPixel(40, 0));
    EXPECT_EQ(frame[39], positionPixel(79, 0));
    EXPECT_EQ(frame[40], untouched);

    frame.fill(untouched);
    blitAdd(image.data(), frame.data(), 80, 50, 80, 102, 40, 100, 1.0f);
    EXPECT_EQ(frame[49 * frameColumns], positionPixel(0, 0));
    EXPECT_EQ(frame[48 * frameColumns], untouched);
}

TEST(Blit, StretchTakesTheTruncatedSourceColumn)
{
    const std::vector<std::uint32_t> image = positionImage(80, 50);
    FrameBuffer frame;
    frame.fill(untouched);
    // 80 -> 120 columns: the step is 43690, a hair short of 2/3, so column
    // 3 lands on source column 1, not 2.
    blitAdd(image.data(), frame.data(), 80, 50, 120, 50, 60, 25, 1.0f);
    const int sourceColumns[] = {0, 0, 1, 1, 2, 3};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(frame[j], positionPixel(sourceColumns[j], 0)) << "column " << j;
}

enum class Blit { add, subtract };

struct CombineCase {
    const char* what;
    Blit blit;
    std::uint32_t source;
    std::uint32_t before;
    float intensity;
    std::uint32_t after;
};

TEST(Blit, CombinesChannelsWithSaturationAndIntensity)
{
    const CombineCase cases[] = {
        {"add saturates", Blit::add, 200, 200, 0.5f, 255},
        {"subtract halves", Blit::subtract, 200, 200, 0.5f, 100},
        {"subtract saturates", Blit::subtract, 255, 100, 1.0f, 0},
        {"subtract caps intensity at 1", Blit::subtract, 200, 250, 3.0f, 50},
        {"add triples", Blit::add, 50, 10, 3.0f, 160},
        {"scaled channel rounds down", Blit::add, 255, 0, 0.5f, 127},
        {"product taken exactly", Blit::add, 10, 0, 0.7f, 6},  // 10 * 0.699999988
        {"channels apart", Blit::add, 0x00102030, 0x00E0D0C0, 1.0f, 0x00F0F0F0},
        {"subtract channels apart", Blit::subtract, 0x00102030, 0x00E0D0C0, 1.0f, 0x00D0B090},
        {"add at 0 draws nothing", Blit::add, 200, 0xFF000010, 0.0f, 0xFF000010},
        {"add below 0 draws nothing", Blit::add, 200, 0xFF000010, -0.5f, 0xFF000010},
        {"subtract at 0 draws nothing", Blit::subtract, 200, 0xFF000010, 0.0f, 0xFF000010},
        {"subtract below 0 draws nothing", Blit::subtract, 200, 0xFF000010, -0.5f, 0xFF000010},
        {"exact 0 is transparent", Blit::add, 0, 0xFF123456, 1.0f, 0xFF123456},
        {"red 1 is drawn", Blit::add, 1, 0xFF000000, 1.0f, 0x00000001},
        {"top byte alone is drawn", Blit::add, 0x01000000, 0xFF123456, 1.0f, 0x00123456},
        {"subtract clears the top byte", Blit::subtract, 1, 0xFF123456, 1.0f, 0x00123455},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.what);
        FrameBuffer frame;
        frame.fill(untouched);
        const int at = 25 * frameColumns + 40;
        frame[at] = c.before;
        if (c.blit == Blit::add)
            blitAdd(&c.source, frame.data(), 1, 1, 1, 1, 40, 25, c.intensity);
        else
            blitSub(&c.source, frame.data(), 1, 1, 1, 1, 40, 25, c.intensity);
        EXPECT_EQ(frame[at], c.after);
        EXPECT_EQ(frame[at - 1], untouched);
        EXPECT_EQ(frame[at + 1], untouched);
    }
}

TEST(Blit, OneToOneAddsEveryOpaquePixelInPlace)
{
    std::vector<std::uint32_t> image = positionImage(80, 50);
    for (int i = 0; i < framePixels; i += 7)
        image[i] = 0;
    FrameBuffer frame;
    frame.fill(0xFF010101);
    blitAdd(image.data(), frame.data(), 80, 50, 80, 50, 40, 25, 1.0f);
    for (int i = 0; i < framePixels; ++i) {
        const std::uint32_t expected = image[i] == 0 ? 0xFF010101 : image[i] + 0x010101;
        ASSERT_EQ(frame[i], expected) << "pixel " << i;
    }
}

}  // namespace

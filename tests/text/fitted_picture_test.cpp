/*
 * Holds the scaling of a console frame to a terminal's size against slow reference arithmetic
 * written out here. randomFrame supplies repeatable input, and sampleSlowly works out each
 * expected sample from pixel overlaps, using toLinear when the average is to be taken in linear
 * light and toSrgb to bring it back. The tests go from the picture's size, through the sRGB
 * conversions, to FrameResampler, which is given its size first and then fills buffers of width
 * times height samples.
 */
#include "text/fitted_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The standard fixes mt19937's output, so a seed gives the same frame on every platform and a
// failure can be repeated.
FrameBuffer randomFrame(unsigned seed)
{
    std::mt19937 random(seed);
    FrameBuffer frame;
    // Bits 24-31 stay clear because the expected words are built from three 8-bit channels and
    // compared whole.
    for (auto& pixel : frame)
        pixel = random() & 0xffffff;
    return frame;
}

// sRGB's transfer function, written out from its definition.
double toLinear(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int toSrgb(double linear)
{
    // Clamping comes before rounding, so light outside 0 to 1 ends at 0 or 255 instead of spilling
    // into a neighbouring channel.
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

// One sample the slow way: the frame as a picture of unit squares, the
// sample a rectangle over it, every pixel weighted by the area they share.
std::array<double, 3> sampleSlowly(const FrameBuffer& frame, int width, int height, int x, int y, bool linear)
{
    // Edges are in frame pixels. With 80 frame columns and a width of 51, sample 0 spans 0 to
    // 1.57: all of pixel 0 and 0.57 of pixel 1.
    const double left = x * double(frameColumns) / width, right = (x + 1) * double(frameColumns) / width;
    const double top = y * double(frameRows) / height, bottom = (y + 1) * double(frameRows) / height;
    std::array<double, 3> sum{};
    double area = 0.0;
    for (int py = 0; py < frameRows; ++py)
        for (int px = 0; px < frameColumns; ++px) {
            // Each overlap is held at zero on its own; for a pixel off both horizontally and
            // vertically, two negative lengths would multiply into a positive area.
            const double w = std::max(0.0, std::min(right, px + 1.0) - std::max(left, double(px))) *
                             std::max(0.0, std::min(bottom, py + 1.0) - std::max(top, double(py)));
            if (w == 0.0)
                continue;
            area += w;
            for (int c = 0; c < 3; ++c) {
                // Channel 0 is the lowest byte, so index 1 of the result is green.
                const int value = static_cast<int>(frame[py * frameColumns + px] >> (8 * c) & 255);
                sum[c] += w * (linear ? toLinear(value) : value);
            }
        }
    // Dividing by the area gathered makes this a mean even where a sample is smaller than one
    // pixel.
    for (double& s : sum)
        s /= area;
    return sum;
}

TEST(FittedPicture, SizeKeepsTheConsolesProportionsInTheCellsThereAre)
{
    // Where rows are the limit, 24 rows of 1:2 cells are 48 units high and 48 * 16 / 15 = 51.2
    // gives 51 columns. Where columns are, 80 * 15 / 16 / 2 = 37.5 gives 38 rows. No columns, or
    // cells without a size, give an empty picture.
    const struct {
        int columns, rows;
        double cellWidth, cellHeight;
        PictureSize expected;
    } cases[] = {
        // Cells twice as tall as wide: the picture is 16:15 in 1:2 cells.
        {80, 24, 1, 2, {51, 24}},
        {80, 25, 1, 2, {53, 25}},
        {120, 30, 1, 2, {64, 30}},
        {79, 50, 1, 2, {79, 37}},
        {80, 49, 1, 2, {80, 38}},
        // 85 columns would stretch the frame's 80 by a fraction: it keeps 80.
        {100, 40, 1, 2, {80, 38}},
        // Room for twice the frame's width: two columns a frame pixel.
        {200, 90, 1, 2, {160, 75}},
        // The cell shape the terminal reports: 9x18 is 1:2 again, 8x12
        // pixels of 8x12 cells are a little wider.
        {80, 24, 9, 18, {51, 24}},
        {40, 20, 8, 12, {32, 20}},
        {10, 1, 1, 2, {2, 1}},
        {0, 24, 1, 2, {0, 0}},
        {80, 24, 0, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x"
                                        << c.cellHeight);
        const PictureSize size = fittedPictureSize(c.columns, c.rows, c.cellWidth, c.cellHeight);
        EXPECT_EQ(size.columns, c.expected.columns);
        EXPECT_EQ(size.rows, c.expected.rows);
    }
    // A cap, as a grid of 80x50 cells needs.
    EXPECT_EQ(fittedPictureSize(200, 90, 1, 2, frameColumns, frameRows), (PictureSize{80, 38}));
}

TEST(FittedPicture, SrgbRoundTripsThroughLinearLight)
{
    for (int value = 0; value < 256; ++value) {
        EXPECT_NEAR(linearFromSrgb(value), toLinear(value), 1e-12);
        EXPECT_EQ(srgbFromLinear(linearFromSrgb(value)), value);
        // toLinear may differ from the tested conversion in the last digits, so this also checks
        // that such a difference does not change the level.
        EXPECT_EQ(srgbFromLinear(toLinear(value)), toSrgb(toLinear(value)));
    }
    EXPECT_EQ(srgbFromLinear(-1.0), 0);
    EXPECT_EQ(srgbFromLinear(2.0), 255);
    // Half the light is level 188, not 128, because the curve is far from straight.
    EXPECT_EQ(srgbFromLinear(0.5), toSrgb(0.5));
}

TEST(FittedPicture, EverySampleIsTheAreaAverageOfWhatItCovers)
{
    const FrameBuffer frame = randomFrame(7);
    FrameResampler resampler;
    // One resampler serves all the sizes, which shrink, enlarge and mix whole with fractional
    // factors, so nothing of an earlier size may linger after setSize.
    for (const PictureSize size : {PictureSize{51, 48}, PictureSize{64, 60}, PictureSize{80, 76},
                                   PictureSize{13, 7}, PictureSize{160, 100}, PictureSize{102, 96}}) {
        SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
        resampler.setSize(size.columns, size.rows);
        std::vector<std::uint32_t> colour(static_cast<std::size_t>(size.columns * size.rows));
        std::vector<std::uint32_t> green(colour.size());
        resampler.resampleColour(frame, colour);
        resampler.resampleGreen(frame, green);
        int wrong = 0;
        for (int y = 0; y < size.rows; ++y)
            for (int x = 0; x < size.columns; ++x) {
                // The two averages differ: half black and half full green is 188 when averaged as
                // light, but 127.5 when the stored values are averaged.
                const auto linear = sampleSlowly(frame, size.columns, size.rows, x, y, true);
                const auto plain = sampleSlowly(frame, size.columns, size.rows, x, y, false);
                const std::uint32_t want = static_cast<std::uint32_t>(
                    toSrgb(linear[0]) | toSrgb(linear[1]) << 8 | toSrgb(linear[2]) << 16);
                const std::uint32_t wantGreen = static_cast<std::uint32_t>(std::lround(plain[1])) << 8;
                const std::uint32_t got = colour[static_cast<std::size_t>(y * size.columns + x)];
                const std::uint32_t gotGreen = green[static_cast<std::size_t>(y * size.columns + x)];
                // Exactly halfway between two levels, either is right.
                const bool halfway = std::abs(plain[1] - std::floor(plain[1]) - 0.5) < 1e-9 &&
                                     std::abs(static_cast<double>(gotGreen >> 8) - plain[1]) < 0.5 + 1e-9;
                // The halfway allowance covers green only; colour must match exactly. Every
                // mismatch is counted, but only the first five are printed.
                if ((got != want || (gotGreen != wantGreen && !halfway)) && wrong++ < 5)
                    ADD_FAILURE() << "sample " << x << "," << y << ": " << std::hex << got << " / " << gotGreen
                                  << ", expected " << want << " / " << wantGreen;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(FittedPicture, WholeFactorsCopyPixelsAndShrinkingLosesNoLine)
{
    const FrameBuffer frame = randomFrame(11);
    FrameResampler resampler;
    // At whole factors each sample lies inside a single pixel, so integer division by 2 and 3
    // finds its source and the colour must come back unchanged.
    resampler.setSize(2 * frameColumns, 3 * frameRows);
    std::vector<std::uint32_t> big(static_cast<std::size_t>(resampler.width() * resampler.height()));
    resampler.resampleColour(frame, big);
    for (int y = 0; y < resampler.height(); ++y)
        for (int x = 0; x < resampler.width(); ++x)
            ASSERT_EQ(big[static_cast<std::size_t>(y * resampler.width() + x)], frame[(y / 3) * frameColumns + x / 2])
                << x << "," << y;

    // A one-pixel white line in every column and every row in turn, on
    // black, shrunk to 80x24's picture: it always shows, and with the light
    // it gives, as far as 8 bits round.
    resampler.setSize(51, 48);
    std::vector<std::uint32_t> small(51 * 48);
    // Numbers below frameColumns are vertical lines, and the rest are horizontal ones, offset by
    // frameColumns.
    for (int line = 0; line < frameColumns + frameRows; ++line) {
        FrameBuffer lined{};
        for (int i = 0; i < (line < frameColumns ? frameRows : frameColumns); ++i)
            lined[line < frameColumns ? i * frameColumns + line : (line - frameColumns) * frameColumns + i] = 0xffffff;
        resampler.resampleColour(lined, small);
        double light = 0.0;
        for (const std::uint32_t sample : small)
            light += linearFromSrgb(static_cast<int>(sample >> 8 & 255));
        const double lineLight = line < frameColumns ? 48.0 / frameColumns : 51.0 / frameRows;
        // Mean light times the frame's pixel count gives the number of white pixels it stands for,
        // which must be the line's length within 5 percent.
        EXPECT_NEAR(light / 48.0 / 51.0 * (frameColumns * frameRows), (line < frameColumns ? frameRows : frameColumns),
                    0.05 * (line < frameColumns ? frameRows : frameColumns))
            << "line " << line << " (" << lineLight << ")";
    }
}

}  // namespace

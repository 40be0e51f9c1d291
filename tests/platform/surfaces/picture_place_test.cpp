// Where the picture goes in outputs of many sizes, and the picture scaled
// there on the CPU, checked screen pixel by screen pixel.
#include "platform/surfaces/picture_place.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/surfaces/sharp_scaler.h"
#include "scaled_picture.h"

namespace {

TEST(PicturePlace, FillsUnlessAWholeFactorFillsNinetyPercent)
{
    const struct {
        int width;
        int height;
        ScaleMode mode;
        PicturePlace place;
    } cases[] = {
        // A whole factor of 1 fills 56 % of 1080 rows.
        {1920, 1080, ScaleMode::automatic, {384, 0, 1152, 1080, 3}},
        {1280, 1024, ScaleMode::automatic, {94, 0, 1092, 1024, 3}},
        // 3 times fills 83 %.
        {3840, 2160, ScaleMode::automatic, {768, 0, 2304, 2160, 4}},
        // Twice fills 96 % and 100 %.
        {1300, 1250, ScaleMode::automatic, {10, 25, 1280, 1200, 2}},
        {1280, 1200, ScaleMode::automatic, {0, 0, 1280, 1200, 2}},
        {1280, 1200, ScaleMode::fill, {0, 0, 1280, 1200, 2}},
        // Once fills 91 %; filling would be 660 rows.
        {720, 660, ScaleMode::automatic, {40, 30, 640, 600, 1}},
        {720, 660, ScaleMode::fill, {8, 0, 704, 660, 11}},
        // The width limits.
        {1000, 1200, ScaleMode::automatic, {0, 131, 1000, 937, 3}},
        {1920, 1080, ScaleMode::whole, {640, 240, 640, 600, 1}},
        {3840, 2160, ScaleMode::whole, {960, 180, 1920, 1800, 3}},
        // Smaller than the picture: its middle at its own size, in every mode.
        {500, 400, ScaleMode::fill, {-70, -100, 640, 600, 1}},
        {700, 500, ScaleMode::automatic, {30, -50, 640, 600, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                     std::to_string(static_cast<int>(c.mode)));
        const PicturePlace place = placePicture(c.width, c.height, c.mode);
        EXPECT_EQ(place, c.place) << place.x << "," << place.y << " " << place.width << "x" << place.height << " x"
                                  << place.enlargement;
    }
}

TEST(PicturePlace, NamesOfTheModes)
{
    // Starts as a mode that neither name below stands for, so a match must really have written it.
    ScaleMode mode = ScaleMode::automatic;
    EXPECT_TRUE(scaleModeNamed("whole", mode));
    EXPECT_EQ(mode, ScaleMode::whole);
    EXPECT_TRUE(scaleModeNamed("fill", mode));
    EXPECT_EQ(mode, ScaleMode::fill);
    // Names must match in full and in case.
    for (const char* other : {"", "Fill", "auto", "wholes"})
        EXPECT_FALSE(scaleModeNamed(other, mode)) << other;
}

// The same seed gives the same picture; the mask leaves the top byte of each pixel 0.
std::vector<std::uint32_t> randomPicture(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> picture(640 * 600);
    for (auto& pixel : picture)
        pixel = random() & 0xffffff;
    return picture;
}

TEST(SharpScaler, KeepsEveryPixelsColourAndBlendsOnlyAtEdges)
{
    const std::vector<std::uint32_t> picture = randomPicture(7);
    // The sizes give uneven factors such as 1.8, 2.4 and 3.6, and 1000x1200 is the one that is
    // clearly limited by its width.
    for (const auto& [width, height] : {std::pair{1920, 1080}, {1280, 1024}, {3840, 2160}, {720, 660}, {1000, 1200},
                                        {700, 620}, {2560, 1440}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const PicturePlace place = placePicture(width, height, ScaleMode::fill);
        SharpScaler scaler;
        scaler.resize(place);
        // Row ranges are half-open, so the 600 picture rows must map to exactly the rows from 0 up
        // to the placed height.
        const std::pair<int, int> rows = scaler.screenRows(0, 600);
        ASSERT_EQ(rows, std::pair(0, place.height));
        // This buffer holds just the placed picture without its margins, so its stride is
        // place.width and the check begins at 0, 0.
        std::vector<std::uint32_t> screen(static_cast<std::size_t>(place.width) * place.height);
        scaler.scaleRows(picture.data(), rows, screen.data(), place.width);
        EXPECT_EQ(scaledPictureFault(screen, place.width, place.height, picture, 0, 0, place.width, place.height),
                  "");
    }
}

// Only the screen rows that screenRows names are redrawn, yet the whole screen is then compared
// with the changed picture. A range that is too narrow leaves old pixels behind and fails.
TEST(SharpScaler, RowsThatChangedAreAllThatReachTheScreen)
{
    const PicturePlace place = placePicture(1920, 1080, ScaleMode::fill);
    SharpScaler scaler;
    scaler.resize(place);
    std::vector<std::uint32_t> picture = randomPicture(8);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(place.width) * place.height);
    scaler.scaleRows(picture.data(), scaler.screenRows(0, 600), screen.data(), place.width);
    const std::vector<std::uint32_t> other = randomPicture(9);
    // At 1.8 times, picture row 100 covers the screen from 180 to 181.8, so it shares screen row
    // 181 with its neighbour and that row must be redrawn too. The first and last rows of the
    // picture are covered as well.
    for (const auto& [first, end] : {std::pair{0, 12}, {588, 600}, {100, 101}, {240, 480}}) {
        SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(end));
        // Changes add up from case to case, so rows redrawn earlier must also stay right.
        std::copy(other.begin() + first * 640, other.begin() + end * 640, picture.begin() + first * 640);
        const std::pair<int, int> rows = scaler.screenRows(first, end);
        // The picture is passed from its first row, but the output pointer must already stand at
        // the first row of the range.
        scaler.scaleRows(picture.data(), rows, screen.data() + rows.first * place.width, place.width);
        EXPECT_EQ(scaledPictureFault(screen, place.width, place.height, picture, 0, 0, place.width, place.height),
                  "");
    }
}

}  // namespace

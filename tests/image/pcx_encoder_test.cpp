/*
 * Encodes one synthetic 256 x 5 picture with pcx::encode and checks the result from three sides:
 * header fields and palette at their offsets, the code bytes walked by a small decoder of the
 * test's own, and the whole file sent through decodePcx. The walk is the stricter check, since
 * decodePcx also accepts runs that cross a row end. Each test builds its picture and palette anew,
 * so their order does not matter.
 */
#include "pcx/pcx_encoder.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "image/pcx.h"

namespace {

struct Picture {
    int width;
    int height;
    std::vector<std::uint8_t> indices;
};

// Rows that exercise the encoder: every index once, runs longer than 63,
// indices at and around 192 alone and in runs, and runs up to a row end.
Picture testPicture()
{
    Picture picture{256, 5, {}};
    for (int x = 0; x < 256; ++x)
        picture.indices.push_back(static_cast<std::uint8_t>(x));
    // A run holds at most 63, so this row needs at least five, such as four of 63 and one of 4.
    picture.indices.insert(picture.indices.end(), 256, 200);
    for (int x = 0; x < 256; ++x)
        picture.indices.push_back(static_cast<std::uint8_t>(x % 3 == 0 ? 191 : x % 3 == 1 ? 192 : 193));
    for (int x = 0; x < 256; ++x)
        picture.indices.push_back(static_cast<std::uint8_t>(x < 128 ? 7 : 192));
    picture.indices.insert(picture.indices.end(), 256, 0);
    return picture;
}

std::array<std::uint8_t, pcx::paletteSize> testPalette()
{
    std::array<std::uint8_t, pcx::paletteSize> palette{};
    // The red of index n is 21 * n mod 256, different for all 256 indices, so a wrongly decoded
    // index cannot show the right colour.
    for (int i = 0; i < pcx::paletteSize; ++i)
        palette[i] = static_cast<std::uint8_t>(i * 7 % 256);
    return palette;
}

TEST(PcxEncoder, WritesAStandardHeaderAndThePaletteAtTheEnd)
{
    const Picture picture = testPicture();
    const auto palette = testPalette();
    const auto file = pcx::encode(picture.width, picture.height, picture.indices, palette);
    ASSERT_GT(file.size(), static_cast<std::size_t>(pcx::headerSize + pcx::paletteSize + 1));
    EXPECT_EQ(file[pcx::manufacturerOffset], 10);
    EXPECT_EQ(file[pcx::versionOffset], 5);
    EXPECT_EQ(file[pcx::encodingOffset], 1);
    EXPECT_EQ(file[pcx::bitsPerPixelOffset], 8);
    EXPECT_EQ(file[pcx::planesOffset], 1);
    EXPECT_EQ(pcx::readWord(file.data(), pcx::xminOffset), 0);
    EXPECT_EQ(pcx::readWord(file.data(), pcx::yminOffset), 0);
    // The maxima are the last column and row, so 256 x 5 gives 255 and 4.
    EXPECT_EQ(pcx::readWord(file.data(), pcx::xmaxOffset), 255);
    EXPECT_EQ(pcx::readWord(file.data(), pcx::ymaxOffset), 4);
    EXPECT_EQ(pcx::readWord(file.data(), pcx::bytesPerLineOffset), 256);
    EXPECT_EQ(file[file.size() - pcx::paletteSize - 1], 12);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), file.end() - pcx::paletteSize));
}

TEST(PcxEncoder, EncodesRowByRowWithEveryHighIndexAsARun)
{
    const Picture picture = testPicture();
    const auto file = pcx::encode(picture.width, picture.height, picture.indices, testPalette());
    std::size_t at = pcx::headerSize;
    for (int row = 0; row < picture.height; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        int x = 0;
        while (x < picture.width) {
            const int code = file[at++];
            // By its top two bits 192 would be a run of length 0, while decodePcx takes it as a
            // literal. Index 192 alone therefore has to go out as 193 192.
            ASSERT_NE(code, 192) << "192 as a code byte at column " << x;
            const int length = code > 192 ? code - 192 : 1;
            const int index = code > 192 ? file[at++] : code;
            // Must come before the loop, which would otherwise compare with the next row or read
            // past the picture.
            ASSERT_LE(x + length, picture.width) << "a run crosses the row end";
            for (int i = 0; i < length; ++i, ++x)
                ASSERT_EQ(index, picture.indices[row * picture.width + x]) << "column " << x;
        }
    }
    EXPECT_EQ(at, file.size() - pcx::paletteSize - 1) << "pixel data must end at the marker";
}

TEST(PcxEncoder, DecodesBackToThePicture)
{
    const Picture picture = testPicture();
    const auto palette = testPalette();
    const auto file = pcx::encode(picture.width, picture.height, picture.indices, palette);
    const Image image = decodePcx(file);
    ASSERT_EQ(image.size(), picture.indices.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const int index = picture.indices[i];
        // Red lies in the low byte: index 1 has the components 21, 28, 35 and must give 0x231C15.
        const std::uint32_t colour = palette[3 * index] | palette[3 * index + 1] << 8 |
                                     static_cast<std::uint32_t>(palette[3 * index + 2]) << 16;
        ASSERT_EQ(image[i], colour) << "pixel " << i;
    }
}

}  // namespace

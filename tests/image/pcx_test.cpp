#include "image/pcx.h"

#include <vector>

#include <gtest/gtest.h>

#include "image/pcx_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Palette entry i is red i, green 255 - i, blue 7: never 0, so a pixel of 0
// can only be one the data did not reach.
std::uint32_t colourOf(int index)
{
    return static_cast<std::uint32_t>(index) | static_cast<std::uint32_t>(255 - index) << 8 | 7u << 16;
}

// A file made by hand: header, the given code bytes, marker and palette.
// The header's unused bytes are filled, so that a palette read from the
// wrong place shows.
Bytes pcxFile(int xmax, int ymax, const Bytes& codes, int xmin = 0)
{
    Bytes file(pcx::headerSize);
    for (int i = 0; i < pcx::headerSize; ++i)
        file[i] = static_cast<std::uint8_t>(0x80 + i);
    file[pcx::xminOffset] = static_cast<std::uint8_t>(xmin);
    file[pcx::xminOffset + 1] = 0;
    file[pcx::xmaxOffset] = static_cast<std::uint8_t>(xmax & 0xFF);
    file[pcx::xmaxOffset + 1] = static_cast<std::uint8_t>(xmax >> 8);
    file[pcx::ymaxOffset] = static_cast<std::uint8_t>(ymax & 0xFF);
    file[pcx::ymaxOffset + 1] = static_cast<std::uint8_t>(ymax >> 8);
    file.insert(file.end(), codes.begin(), codes.end());
    file.push_back(pcx::paletteMarker);
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
    return file;
}

Image decode(const Bytes& file) { return decodePcx(file); }

TEST(Pcx, PaletteComesFromTheLast768BytesAsTheyAre)
{
    Bytes file = pcxFile(1, 0, {0, 1});
    const std::size_t palette = file.size() - 768;
    file[palette + 0] = 1;
    file[palette + 1] = 2;
    file[palette + 2] = 3;
    file[palette + 3] = 0;
    file[palette + 4] = 0;
    file[palette + 5] = 0;
    file[palette - 1] = 99;  // the marker is not looked at

    const Image image = decode(file);
    EXPECT_EQ(paletteScratch[0], 1u + 2 * 256 + 3 * 65536);
    EXPECT_EQ(paletteScratch[1], 0u);
    EXPECT_EQ(paletteScratch[255], colourOf(255));
    EXPECT_EQ(image, (Image{0x030201, 0}));
}

struct CodeCase {
    const char* what;
    int width;
    int height;
    Bytes codes;
    std::vector<int> indices;
};

TEST(Pcx, CodeBytesAreLiteralsUpTo192AndRunsAbove)
{
    std::vector<int> longRun{5, 7};
    longRun.insert(longRun.end(), 63, 9);
    const CodeCase cases[] = {
        {"literal, run of one, longest run", 65, 1, {5, 193, 7, 255, 9}, longRun},
        {"192 is a literal and the next byte a code", 3, 1, {192, 4, 193, 200}, {192, 4, 200}},
        {"191 is a literal", 2, 1, {191, 0}, {191, 0}},
        {"runs and literals cross row ends", 4, 2, {1, 2, 3, 0xC3, 9, 5, 6}, {1, 2, 3, 9, 9, 9, 5, 6}},
        {"a run longer than the picture stops at its last pixel", 3, 1, {0xC5, 7}, {7, 7, 7}},
        {"a run of index 0", 2, 1, {0xC2, 0}, {0, 0}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = decode(pcxFile(c.width - 1, c.height - 1, c.codes));
        Image expected;
        for (int index : c.indices)
            expected.push_back(colourOf(index));
        EXPECT_EQ(image, expected);
    }
}

TEST(Pcx, WidthIsXmaxPlusOneWhateverXmin)
{
    const Image image = decode(pcxFile(89, 0, {0xFF, 1, 0xDB, 2}, 10));
    Image expected(63, colourOf(1));
    expected.insert(expected.end(), 27, colourOf(2));
    EXPECT_EQ(image, expected);
}

// Cut files: nothing is read past `size`, and what the data does not reach
// stays 0. The palette then comes from whatever the last 768 bytes are, so
// the decoded pixels are compared with the scratch palette the decode left.
TEST(Pcx, CutFilesLeaveTheMissingPixelsBlack)
{
    struct CutCase {
        const char* what;
        Bytes codes;
        std::vector<int> indices;  // -1: not reached
    };
    const CutCase cases[] = {
        {"data ends after a run", {0xC1, 250, 0xC1, 251, 0xC3, 252}, {250, 251, 252, 252, 252, -1, -1, -1}},
        {"data ends inside a run", {0xC1, 250, 0xC3}, {250, -1, -1, -1, -1, -1, -1, -1}},
        {"no data at all", {}, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = pcxFile(3, 1, c.codes);
        file.resize(pcx::headerSize + c.codes.size());
        const Image image = decode(file);
        const IndexedImage indexed = decodePcxIndices(file);
        ASSERT_EQ(image.size(), 8u);
        ASSERT_EQ(indexed.indices.size(), 8u);
        for (std::size_t i = 0; i < image.size(); ++i) {
            const std::uint32_t expected = c.indices[i] < 0 ? 0 : paletteScratch[c.indices[i]];
            EXPECT_EQ(image[i], expected) << "pixel " << i;
            EXPECT_EQ(indexed.colour(i), expected) << "pixel " << i;
        }
    }
    // Indices 250-252 lie within the last 768 bytes of the first file.
    EXPECT_NE(paletteScratch[250], 0u);
}

TEST(Pcx, TooShortForAHeader)
{
    const Bytes file = pcxFile(3, 1, {1, 2, 3});
    EXPECT_EQ(decodePcx(file.data(), 100), Image(8, 0));  // size known, nothing else
    EXPECT_TRUE(decodePcx(file.data(), 11).empty());      // not even ymax
    EXPECT_TRUE(decodePcx(file.data(), 0).empty());
    EXPECT_TRUE(decodePcx(file.data(), -5).empty());
}

}  // namespace

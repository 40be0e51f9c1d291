/*
 * Checks the compiled-in PCX pictures against one table of names, bytes and sizes. The first test
 * reads header fields and walks the run codes itself, the second decodes one texture twice, and
 * the third compares the bytes with the picture files and the decoded pixels with ImageMagick's.
 * The third needs a shell with convert and the picture directory given at build time.
 */
#include "image/builtin_images.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/pcx.h"
#include "image/pcx_format.h"

namespace {

struct Picture {
    // Also the file name without .pcx in the picture directory, so it has to match the file and is
    // more than a label.
    const char* name;
    PcxBytes bytes;
    int width;
    int height;
};

// The pictures in the order the scenes decode them: seventeen decodes, the
// opening texture twice.
const Picture decodes[] = {
    {"barTexture", barTexturePcx, 1280, 256},
    {"barBackdrop", barBackdropPcx, 80, 50},
    {"tunnelTexture", tunnelTexturePcx, 256, 256},
    {"tunnelAddSprite", tunnelAddSpritePcx, 80, 50},
    {"tunnelSubSprite", tunnelSubSpritePcx, 80, 50},
    {"logoImage", logoImagePcx, 80, 101},
    {"openingSubSprite", openingSubSpritePcx, 80, 50},
    {"openingTexture", openingTexturePcx, 256, 256},
    {"openingAddSprite", openingAddSpritePcx, 80, 50},
    {"meshTexture", meshTexturePcx, 256, 256},
    {"openingTexture", openingTexturePcx, 256, 256},  // the finale's first texture
    {"finaleTextureB", finaleTextureBPcx, 256, 256},
    {"finaleAddSprite", finaleAddSpritePcx, 78, 84},
    {"finaleSubSprite", finaleSubSpritePcx, 78, 84},
    {"finaleLateAdd", finaleLateAddPcx, 80, 50},
    {"finaleLateSub", finaleLateSubPcx, 80, 50},
    {"tunnel2Texture", tunnel2TexturePcx, 256, 256},
};

Image decode(const Picture& picture)
{
    return decodePcx(picture.bytes);
}

TEST(BuiltinImages, AreStandardPcxFilesOfTheirSize)
{
    for (const Picture& picture : decodes) {
        SCOPED_TRACE(picture.name);
        const std::uint8_t* bytes = picture.bytes.data();
        // Leaves at least one byte of pixel codes between header and marker. It is an ASSERT
        // because the reads below are unchecked and the marker position is found by subtraction,
        // which would wrap round on a shorter file.
        ASSERT_GT(picture.bytes.size(), static_cast<std::size_t>(pcx::headerSize + pcx::paletteSize + 1));
        EXPECT_EQ(bytes[pcx::manufacturerOffset], 10);
        EXPECT_EQ(bytes[pcx::versionOffset], 5);
        EXPECT_EQ(bytes[pcx::encodingOffset], 1);
        EXPECT_EQ(bytes[pcx::bitsPerPixelOffset], 8);
        EXPECT_EQ(bytes[pcx::planesOffset], 1);
        EXPECT_EQ(pcx::readWord(bytes, pcx::xminOffset), 0);
        EXPECT_EQ(pcx::readWord(bytes, pcx::yminOffset), 0);
        // The maxima are inclusive: a picture 256 wide stores 255.
        EXPECT_EQ(pcx::readWord(bytes, pcx::xmaxOffset) + 1, picture.width);
        EXPECT_EQ(pcx::readWord(bytes, pcx::ymaxOffset) + 1, picture.height);
        // Lines carry no padding byte, so the walk below can count width x height pixels in one
        // go.
        EXPECT_EQ(pcx::readWord(bytes, pcx::bytesPerLineOffset), picture.width);

        // Walk the codes: the last pixel's code must end right at the marker.
        const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
        const std::size_t marker = picture.bytes.size() - pcx::paletteSize - 1;
        std::size_t at = pcx::headerSize;
        std::size_t pixels = 0;
        while (pixels < count && at < marker) {
            const int code = bytes[at++];
            // A code above 192 is a run, its length in the code and its colour in the next byte:
            // 195 followed by 7 is three pixels of 7. Any other code is one pixel by itself.
            if (code > 192)
                ++at;
            pixels += code > 192 ? code - 192 : 1;
        }
        // A last run that is too long overshoots the count, and one whose colour byte would be the
        // marker leaves the position one past it, so both checks are needed.
        EXPECT_EQ(pixels, count);
        EXPECT_EQ(at, marker);
        // The byte 12 announces the 256-colour palette that ends the file.
        EXPECT_EQ(bytes[marker], 12);

        EXPECT_EQ(decode(picture).size(), count);
    }
}

TEST(BuiltinImages, OpeningAndFinaleTexturesAreOnePicture)
{
    // Places 7 and 10 in the table both hold openingTexture. Adding or moving rows above them
    // means changing these two numbers.
    const Image opening = decode(decodes[7]);
    const Image finale = decode(decodes[10]);
    EXPECT_EQ(opening, finale);
    // Each decode has its own pixels, so drawing into one cannot change the other.
    EXPECT_NE(opening.data(), finale.data());
}

// The bytes compiled in are the build tree's PCX files, and ImageMagick,
// decoding those files on its own, sees exactly the pixels decodePcx gives.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, which the caller's comparison reports as
    // a difference.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM (P6, maxval 255) as red, green, blue bytes.
bool readPpm(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    if (!in || magic != "P6" || maxval != 255)
        return false;
    // Exactly one whitespace byte stands between the maxval and the pixels. Skipping more would
    // eat a first pixel whose value happens to be a space or a newline.
    in.get();
    rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rgb.size() == 3u * width * height;
}

TEST(BuiltinImages, ImageMagickDecodesTheSamePixels)
{
    ASSERT_EQ(std::system("convert -version > /dev/null 2>&1"), 0) << "ImageMagick is needed (scripts/install-deps)";
    for (const Picture& picture : decodes) {
        SCOPED_TRACE(picture.name);
        const std::string pcxPath = std::string(QUORVALENTI_PICTURE_DIR) + "/" + picture.name + ".pcx";
        const std::vector<std::uint8_t> file = readFile(pcxPath);
        // With both ends given, std::equal also compares the lengths, so a file that is only the
        // start of the other fails.
        ASSERT_TRUE(std::equal(file.begin(), file.end(), picture.bytes.begin(), picture.bytes.end()))
            << pcxPath << " differs from the bytes compiled in";

        const std::string ppmPath = testing::TempDir() + picture.name + ".ppm";
        const std::string command = "convert '" + pcxPath + "' '" + ppmPath + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(readPpm(ppmPath, width, height, rgb)) << ppmPath;
        std::remove(ppmPath.c_str());
        ASSERT_EQ(width, picture.width);
        ASSERT_EQ(height, picture.height);

        const Image image = decode(picture);
        for (std::size_t i = 0; i < image.size(); ++i) {
            // Image keeps red in the low byte, so the PPM's red, green and blue go to bits 0, 8
            // and 16: 10, 100, 255 becomes 0x00FF640A, with the top byte 0.
            const std::uint32_t theirs = rgb[3 * i] | rgb[3 * i + 1] << 8 | static_cast<std::uint32_t>(rgb[3 * i + 2]) << 16;
            ASSERT_EQ(image[i], theirs) << "pixel " << i % picture.width << "," << i / picture.width;
        }
    }
}

}  // namespace

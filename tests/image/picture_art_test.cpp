// What the scenes ask of the show's pictures beyond their sizes: the
// opening's shadow matches its title, the tunnel walls close without a
// seam, and every picture keeps brightness in green, the only channel the
// "ascii" mode reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "image/builtin_images.h"
#include "image/pcx.h"

namespace {

Image decode(PcxBytes bytes)
{
    return decodePcx(bytes);
}

int channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xff);
}

// The opening subtracts its shadow stretched 4 pixels wider and taller than
// the title it then adds: to leave a dark rim round the title, the shadow
// must cover exactly the title's pixels, each at least as light.
TEST(PictureArt, OpeningShadowIsTheTitleInLighterColours)
{
    const Image title = decode(openingAddSpritePcx);
    const Image shadow = decode(openingSubSpritePcx);
    ASSERT_EQ(title.size(), shadow.size());
    int drawn = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "pixel " << i);
        ASSERT_EQ(title[i] == 0, shadow[i] == 0);
        if (title[i] == 0) continue;
        ++drawn;
        for (const int shift : {0, 8, 16}) EXPECT_GE(channel(shadow[i], shift), channel(title[i], shift));
    }
    EXPECT_GT(drawn, 300);
}

// The step between neighbouring texel rows (or columns) across the wrap,
// as a mean absolute channel difference, is no larger than the roughest
// step between neighbours inside the texture: plate edges and cracks may be
// sharp, but the wrap must look like one more of them, not a cut.
TEST(PictureArt, TunnelWallsTileWithoutSeams)
{
    for (const auto& [name, bytes] : {std::pair{"tunnelTexture", tunnelTexturePcx},
                                      std::pair{"tunnel2Texture", tunnel2TexturePcx}}) {
        SCOPED_TRACE(name);
        const Image texture = decode(bytes);
        const auto at = [&](int x, int y) { return texture[(y & 255) * 256 + (x & 255)]; };
        const auto step = [&](int x0, int y0, int x1, int y1) {
            int sum = 0;
            for (const int shift : {0, 8, 16})
                sum += std::abs(channel(at(x0, y0), shift) - channel(at(x1, y1), shift));
            return sum;
        };
        const auto rowStep = [&](int y) {
            double sum = 0;
            for (int x = 0; x < 256; ++x) sum += step(x, y, x, y + 1);
            return sum / 256;
        };
        const auto columnStep = [&](int x) {
            double sum = 0;
            for (int y = 0; y < 256; ++y) sum += step(x, y, x + 1, y);
            return sum / 256;
        };
        double roughestRow = 0, roughestColumn = 0;
        for (int i = 0; i < 255; ++i) {
            roughestRow = std::max(roughestRow, rowStep(i));
            roughestColumn = std::max(roughestColumn, columnStep(i));
        }
        EXPECT_LE(rowStep(255), roughestRow);
        EXPECT_LE(columnStep(255), roughestColumn);
    }
}

// The spread of green over the pixels a scene shows: for the added sprites
// those the blits draw (not black), for the mesh's sphere map its 65 x 65
// corner. Left out: the subtracted shadows, which only darken, and the
// bar's backdrop, kept dark because the drums multiply it by four.
TEST(PictureArt, EveryPictureVariesInGreen)
{
    struct Case {
        const char* name;
        PcxBytes bytes;
        int width;
        int readWidth, readHeight;
        bool skipBlack;
    };
    const Case cases[] = {
        {"barTexture", barTexturePcx, 1280, 1280, 256, false},
        {"tunnelTexture", tunnelTexturePcx, 256, 256, 256, false},
        {"tunnelAddSprite", tunnelAddSpritePcx, 80, 80, 50, true},
        {"logoImage", logoImagePcx, 80, 80, 101, true},
        {"openingTexture", openingTexturePcx, 256, 256, 256, false},
        {"openingAddSprite", openingAddSpritePcx, 80, 80, 50, true},
        {"meshTexture", meshTexturePcx, 256, 65, 65, false},
        {"finaleTextureB", finaleTextureBPcx, 256, 256, 256, false},
        {"finaleAddSprite", finaleAddSpritePcx, 78, 78, 84, true},
        {"finaleLateAdd", finaleLateAddPcx, 80, 80, 50, true},
        {"tunnel2Texture", tunnel2TexturePcx, 256, 256, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image picture = decode(c.bytes);
        double sum = 0, squares = 0;
        int count = 0;
        for (int y = 0; y < c.readHeight; ++y)
            for (int x = 0; x < c.readWidth; ++x) {
                const std::uint32_t pixel = picture[y * c.width + x];
                if (c.skipBlack && pixel == 0) continue;
                const int green = channel(pixel, 8);
                sum += green;
                squares += green * green;
                ++count;
            }
        ASSERT_GT(count, 0);
        const double mean = sum / count;
        const double spread = std::sqrt(squares / count - mean * mean);
        EXPECT_GT(spread, 30);
    }
}

}  // namespace

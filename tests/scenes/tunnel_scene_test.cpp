#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scenes/polar_tunnel.h"
#include "scene_fixtures.h"

namespace {

// One tunnel as the tests drive it: its routine, clock, flash and texture,
// and its recipe written out here constant by constant, so that a wrong
// constant in the scene makes its frames differ from the direct
// computation's.
struct Tunnel {
    const char* name;
    SceneFn scene;
    float& time;
    float& flash;
    bool& flashFired;
    PcxBytes texture;
    TunnelRecipe recipe;
};

const Tunnel first{"tunnelScene", tunnelScene, tunnelTime, tunnelFlash, tunnelFlashFired, tunnelTexturePcx,
                   {5.0f, 4, 4, -226, true, 45, 15, 30, 10, 162.97946f, TunnelAdds::inverse, TunnelAdds::clocked,
                    8, 4.0, 80.0, 36, 21, true, 7, 128.0f}};
const Tunnel second{"tunnelScene2", tunnelScene2, tunnel2Time, tunnel2Flash, tunnel2FlashFired, tunnel2TexturePcx,
                    {3.0f, 1, 2, 399, false, 33, 11, 45, 15, 81.48973f, TunnelAdds::plain, TunnelAdds::inverse,
                     32, 16.0, 35.0, 24, 9, false, 20, 255.0f}};

Image decode(PcxBytes bytes) { return decodePcx(bytes); }

// The tunnel the slow way, as it is defined: a square root, a division and
// an arctangent for every pixel and centre, halving by floor division, and
// each spot amount from its formula. It keeps its own clock and flash.
class DirectTunnel {
public:
    explicit DirectTunnel(const Tunnel& tunnel)
        : recipe(tunnel.recipe), texture(decode(tunnel.texture)), addSprite(decode(tunnelAddSpritePcx)),
          subSprite(decode(tunnelSubSpritePcx)), time(tunnel.time), flash(tunnel.flash),
          flashFired(tunnel.flashFired)
    {
    }

    void draw(FrameBuffer& frame, float ticks, int order)
    {
        time = static_cast<float>(time + double{ticks} * recipe.timeStep);
        const int it = static_cast<int>(time);
        const int centres = order > 16 ? recipe.centresAbove16 : recipe.centresUpTo16;

        std::vector<long> a(framePixels, 0), b(framePixels, 0);
        for (int k = 0; k < centres; ++k) {
            const auto [ox, oy] = offset(k, it, 2 * it + 133 + 133 * k);
            const TunnelAdds adds = k % 2 == 0 ? recipe.oddAdds : recipe.evenAdds;
            for (int r = 0; r < frameRows; ++r)
                for (int c = 0; c < frameColumns; ++c) {
                    const int x = c - 40 + ox, y = r - 25 + oy;
                    const long d = x == 0 && y == 0 ? 0 : static_cast<long>(1500.0 / std::sqrt(double(x * x + y * y)));
                    const long g = static_cast<long>(std::atan2(double(y), double(x)) * recipe.angleScale);
                    const int i = r * frameColumns + c;
                    switch (adds) {
                    case TunnelAdds::inverse: a[i] += 255 - d, b[i] += 255 - g; break;
                    case TunnelAdds::plain: a[i] += d, b[i] += g; break;
                    case TunnelAdds::clocked: a[i] += it + d, b[i] += g - it; break;
                    }
                }
        }
        for (int i = 0; i < framePixels; ++i) {
            const long row = static_cast<long>(std::floor(b[i] / 2.0)) + it;
            const long column = static_cast<long>(std::floor(a[i] / 2.0)) + it;
            frame[i] = texture[((row % 256 + 256) % 256) * 256 + (column % 256 + 256) % 256];
        }

        const int half = recipe.spotSize / 2;
        for (int k = 0; k < centres; ++k) {
            const auto [ox, oy] = offset(k, it, 2 * it - 379 + 133 * k);
            for (int row = 0; row < recipe.spotSize; ++row)
                for (int column = 0; column < recipe.spotSize; ++column) {
                    const int x = recipe.spotLeft + ox + column, y = recipe.spotTop + oy + row;
                    if (x < 0 || x >= frameColumns || y < 0 || y >= frameRows)
                        continue;
                    const double distance = std::hypot(row - half, column - half);
                    const int amount =
                        std::clamp(static_cast<int>((recipe.spotRadius - distance) * recipe.spotScale), 0, 255);
                    std::uint32_t& pixel = frame[y * frameColumns + x];
                    std::uint32_t darkened = 0;
                    for (int shift = 0; shift < 24; shift += 8)
                        darkened |= static_cast<std::uint32_t>(std::max(0, int(pixel >> shift & 255) - amount)) << shift;
                    pixel = darkened;
                }
        }

        if (recipe.overlays) {
            const float s = static_cast<float>(std::abs(std::sin(time * double{0.01f})));
            blitSub(subSprite.data(), frame.data(), 80, 50, 80, 50, 40, 25, s);
            blitAdd(addSprite.data(), frame.data(), 80, 50, 80, 50, 40, 25, s);
        }

        if (!flashFired && order >= recipe.flashOrder) {
            flashFired = true;
            flash = recipe.flashLevel;
        }
        brightenFrame(frame, static_cast<int>(flash));
        flash = static_cast<float>(flash - double{ticks} * 15.0f);
    }

private:
    struct Offset {
        int x, y;
    };

    Offset offset(int k, int it, int a2) const
    {
        const int a1 = it + recipe.firstAngleStart + 133 * k;
        const double ampX = recipe.ampX + recipe.ampXStep * k, ampY = recipe.ampY + recipe.ampYStep * k;
        const double xFactor = recipe.cosineX ? ampX * cosTable[(a1 + 306) & 1023] * cosTable[a2 & 1023]
                                              : ampX * sinTable[a1 & 1023] * cosTable[a2 & 1023];
        return {static_cast<int>(xFactor), static_cast<int>(ampY * sinTable[a1 & 1023] * sinTable[a2 & 1023])};
    }

    const TunnelRecipe& recipe;
    Image texture, addSprite, subSprite;
    float time, flash;
    bool flashFired;
};

class TunnelScenes : public testing::TestWithParam<const Tunnel*> {
protected:
    void SetUp() override { loadShowOnce(); }

    const Tunnel& tunnel = *GetParam();
    const TunnelRecipe& recipe = tunnel.recipe;
    PreserveSong song;
    Preserve<float, float, bool> state{tunnel.time, tunnel.flash, tunnel.flashFired};
    FrameBuffer frame{};
    DepthBuffer depth{};
};

TEST_P(TunnelScenes, FirstFrameIsWhite)
{
    setSong(recipe.flashOrder - 1, 0);
    frame.fill(0x12345678);
    tunnel.scene(frame, depth, 0.0f);
    EXPECT_EQ(tunnel.time, 0.0f);
    for (int i = 0; i < framePixels; ++i)
        ASSERT_EQ(frame[i], 0x00FFFFFFu) << "pixel " << i;
    EXPECT_FALSE(tunnel.flashFired);
}

TEST_P(TunnelScenes, FlashFiresOnceAtItsOrder)
{
    // The start-up flash is spent; with ticks 0 the picture stands still.
    tunnel.time = 0.0f;
    tunnel.flash = -10.0f;
    setSong(recipe.flashOrder - 1, 0);
    FrameBuffer plain;
    tunnel.scene(plain, depth, 0.0f);
    ASSERT_FALSE(tunnel.flashFired);

    setSong(recipe.flashOrder, 0);
    tunnel.scene(frame, depth, 0.0f);
    FrameBuffer flashed = plain;
    brightenFrame(flashed, static_cast<int>(recipe.flashLevel));
    EXPECT_EQ(differingPixels(frame, flashed), 0);
    EXPECT_TRUE(tunnel.flashFired);
    EXPECT_EQ(tunnel.flash, recipe.flashLevel);

    tunnel.scene(frame, depth, 2.0f);
    EXPECT_EQ(tunnel.flash, recipe.flashLevel - 30.0f);

    // Spent again: leaving the order and coming back does not refire it.
    tunnel.flash = -10.0f;
    tunnel.time = 0.0f;
    setSong(recipe.flashOrder - 1, 0);
    tunnel.scene(frame, depth, 0.0f);
    setSong(recipe.flashOrder + 1, 0);
    tunnel.scene(frame, depth, 0.0f);
    EXPECT_EQ(differingPixels(frame, plain), 0);
    EXPECT_EQ(tunnel.flash, -10.0f);
}

// The tabulated terms must give the very frames of the direct computation,
// frame after frame, across every stretch of orders, the flash and gaps of
// time that move the centres far.
TEST_P(TunnelScenes, FramesEqualTheDirectComputation)
{
    DirectTunnel direct(tunnel);
    // Six stretches of orders, the flash in the fifth; the second tunnel's
    // first stretch has one centre.
    const int firstOrder = recipe.flashOrder - 4;
    std::uint32_t seed = 12345;
    for (int n = 0; n < 480; ++n) {
        seed = seed * 1103515245 + 12345;
        // Mostly a sixtieth of a second of song, sometimes a stall.
        const float ticks = n == 0 ? 0.0f : n % 50 == 0 ? 37.5f : static_cast<float>(seed >> 16 & 1023) / 1024.0f;
        const int order = firstOrder + n / 80;
        SCOPED_TRACE(testing::Message() << "frame " << n << " order " << order << " ticks " << ticks);
        setSong(order, 0);
        frame.fill(0xFFFFFFFF);
        tunnel.scene(frame, depth, ticks);
        FrameBuffer expected;
        expected.fill(0);
        direct.draw(expected, ticks, order);
        ASSERT_EQ(differingPixels(frame, expected), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothTunnels, TunnelScenes, testing::Values(&first, &second),
                         [](const auto& test) { return std::string(test.param->name); });

}  // namespace

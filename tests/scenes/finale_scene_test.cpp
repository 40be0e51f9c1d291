/*
 * Checks the finale's tables, its drawing and the way its state moves. Tests write the scene's
 * global time, level and sprite row and the song position, call finaleScene, then read the frame
 * and the globals back. Expected pictures are built by calling rotozoom and the blit routines
 * directly, or by a second run of the scene on a black frame, and are compared pixel for pixel.
 * Passing 0 ticks holds the state still so that a moment can be drawn exactly, while 1 tick shows
 * the step sizes.
 */
#include "scenes/finale_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/rotozoom.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scene_fixtures.h"

namespace {

Image decoded(PcxBytes picture) { return decodePcx(picture); }

class FinaleScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        buildTrigTables();
        loadFinaleScene();
    }

    // Writes all three globals together, so a test that calls it does not depend on where an
    // earlier run left the scene.
    void setState(float time, float level, float spriteRow)
    {
        finaleTime = time;
        finaleLevel = level;
        finaleSpriteRow = spriteRow;
    }

    PreserveSong song;
    Preserve<float, float, float> state{finaleTime, finaleLevel, finaleSpriteRow};
    FrameBuffer frame{};
    DepthBuffer depth{};
};

TEST_F(FinaleScene, FlightTablesRunFromFarToNear)
{
    // These samples fit a fall of 0.002 per entry: entry 200 * k is 2 - 0.4 * k, and the last is 2
    // - 1.998 = 0.002, just short of zero.
    const float zooms[] = {2.0f, 1.6f, 1.2f, 0.8f, 0.4f};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(finaleZoom[200 * k], zooms[k]) << k;
    EXPECT_NEAR(finaleZoom[999], 0.002f, 1e-6f);
    EXPECT_EQ(finaleSine[0], 0.0f);
    EXPECT_NEAR(finaleSine[500], 1.0f, 1e-6f);
    EXPECT_GT(finaleSine[999], 0.0f);
    EXPECT_LT(finaleSine[999], 0.01f);
    // A layer's intensity is a multiple of its sine entry, so a negative entry would mean a
    // negative intensity.
    EXPECT_TRUE(std::all_of(finaleSine.begin(), finaleSine.end(), [](float s) { return s >= 0.0f; }));
}

// At c = 0 the four layers sit at phases 0, 200, 400 and 600, turned 333
// steps apart, textures alternating; layer 0 is at zoom 2 and brightness 0.
TEST_F(FinaleScene, LayersAtTheStartOfTheCycle)
{
    setSong(22, 0);
    setState(0.0f, 255.0f, 100.0f);  // late picture off: |sin 0| = 0
    // This grey has to vanish: level 255 darkens the old frame to black before the layers are
    // added, which is why the expected frame can start from zero.
    frame.fill(0x00808080);
    finaleScene(frame, depth, 0.0f);

    const Image textureA = decoded(openingTexturePcx);
    const Image textureB = decoded(finaleTextureBPcx);
    FrameBuffer expected{};
    const struct {
        const Image* texture;
        int angle;
        int phase;
    } layers[] = {{&textureA, 0, 0}, {&textureB, 333, 200}, {&textureA, 666, 400}, {&textureB, 999, 600}};
    for (const auto& layer : layers) {
        // The factor is about 1/255, so at level 255 only sine * 0.2 is left: at most 0.2, and 0
        // for layer 0. The product is formed in double and narrowed once, since the frames must
        // match exactly.
        const float intensity = static_cast<float>(255.0f * 0.003921569 * finaleSine[layer.phase] * 0.2f);
        rotozoom(layer.texture->data(), 256, 256, layer.angle, finaleZoom[layer.phase], intensity, expected);
    }
    EXPECT_EQ(differingPixels(frame, expected), 0);
    EXPECT_NE(differingPixels(frame, FrameBuffer{}), 0);
}

TEST_F(FinaleScene, FirstFrameKeepsThePreviousSceneAndAddsFaintLayers)
{
    setSong(16, 0);
    setState(0.0f, 0.0f, 100.0f);  // the picture pair is still below the frame
    // A varied pattern with each channel at 127 or less, so that adding up to 4 can neither
    // saturate a channel nor carry into the next one.
    for (int i = 0; i < framePixels; ++i)
        frame[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x007f7f7f;
    const FrameBuffer before = frame;
    finaleScene(frame, depth, 1.0f);
    // Each layer adds at most trunc(255 * 7 / 255 * 0.2) = 1 per channel.
    for (int i = 0; i < framePixels; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            // The subtraction is unsigned; a channel that got darker wraps and turns negative in
            // the cast, so the lower bound catches it.
            const int added = static_cast<int>((frame[i] >> shift & 0xff) - (before[i] >> shift & 0xff));
            ASSERT_GE(added, 0) << i;
            ASSERT_LE(added, 4) << i;
        }
    // The level has risen to 7, yet no channel got darker: the old frame is darkened by the level
    // from before the step.
    EXPECT_FLOAT_EQ(finaleLevel, 7.0f);
    EXPECT_FLOAT_EQ(finaleSpriteRow, 99.5f);
}

// With the level at 0 and no time passing the layers add nothing, so the
// frame holds only the pictures that the song order selects.
TEST_F(FinaleScene, ScrollingPairBeforeOrderTwentyTwoLatePictureFrom)
{
    const Image addSprite = decoded(finaleAddSpritePcx);
    const Image subSprite = decoded(finaleSubSpritePcx);
    const Image lateAdd = decoded(finaleLateAddPcx);
    const Image lateSub = decoded(finaleLateSubPcx);
    const float peak = 3.1415927f / 2 / 0.05f;  // |sin(t * 0.05)| at 1
    FrameBuffer grey;
    grey.fill(0x00404040);

    struct Case {
        int order;
        float time;
        float spriteRowAfter;  // after one more tick
    };
    for (const Case& c : {Case{17, peak, 29.5f}, Case{21, peak, 29.5f}, Case{22, peak, 30.0f},
                          Case{40, 20.0f, 30.0f}, Case{22, 0.0f, 30.0f}}) {
        SCOPED_TRACE(c.order);
        SCOPED_TRACE(c.time);
        setSong(c.order, 0);
        setState(c.time, 0.0f, 30.0f);
        frame = grey;
        finaleScene(frame, depth, 0.0f);

        FrameBuffer expected = grey;
        if (c.order < 22) {
            // Subtract first, then add, as the scene does; where a channel clamps, the opposite
            // order would give a different value.
            blitSub(subSprite.data(), expected.data(), 78, 84, 78, 84, 40, 30, 1.0f);
            blitAdd(addSprite.data(), expected.data(), 78, 84, 78, 84, 40, 30, 1.0f);
        } else {
            // The float constant is widened instead of written as a double, to get the same sine
            // to the last bit. At time 20 the angle is 1 and s about 0.84, so the subtraction runs
            // at 0.42.
            const double s = std::fabs(std::sin(c.time * static_cast<double>(0.05f)));
            blitSub(lateSub.data(), expected.data(), 80, 50, 80, 50, 40, 25, static_cast<float>(s * 0.5));
            blitAdd(lateAdd.data(), expected.data(), 80, 50, 80, 50, 40, 25, static_cast<float>(s));
        }
        EXPECT_EQ(differingPixels(frame, expected), 0);
        if (c.time == 0.0f) {
            EXPECT_EQ(differingPixels(frame, grey), 0);  // s = 0 draws nothing
        } else {
            EXPECT_GT(differingPixels(frame, grey), 100);
        }

        // Only orders below 22 move the sprite row, by half a row per tick: 30 becomes 29.5.
        finaleScene(frame, depth, 1.0f);
        EXPECT_FLOAT_EQ(finaleSpriteRow, c.spriteRowAfter);
    }
}

// Orders 16 and 17, then four orders of the other tunnel, then order 22:
// the finale goes on from where it stopped, and its level, long at 255,
// wipes what the tunnel left.
TEST_F(FinaleScene, BothStretchesShareOneState)
{
    setState(0.0f, 0.0f, 100.0f);
    for (int order : {16, 17})
        for (int i = 0; i < 60; ++i) {
            setSong(order, 0);
            finaleScene(frame, depth, 1.0f);
        }
    // After 120 ticks of 1 the level, at 7 per tick, reached its cap on the 37th, and the row has
    // gone from 100 to 100 - 60 = 40.
    EXPECT_FLOAT_EQ(finaleTime, 120.0f);
    EXPECT_FLOAT_EQ(finaleLevel, 255.0f);
    EXPECT_FLOAT_EQ(finaleSpriteRow, 40.0f);

    setSong(22, 0);
    // Saved before the call below advances them, so that the second run starts from the very same
    // state and differs only in the frame it is given.
    const float time = finaleTime, level = finaleLevel, spriteRow = finaleSpriteRow;
    frame.fill(0x00ff8040);  // the tunnel's last frame
    finaleScene(frame, depth, 1.0f);
    EXPECT_FLOAT_EQ(finaleTime, 121.0f);
    EXPECT_FLOAT_EQ(finaleSpriteRow, 40.0f);

    FrameBuffer fromBlack{};
    setState(time, level, spriteRow);
    finaleScene(fromBlack, depth, 1.0f);
    EXPECT_EQ(differingPixels(frame, fromBlack), 0);
}

}  // namespace

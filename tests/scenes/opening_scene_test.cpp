/*
 * Checks the opening scene's picture and the timed values layered on it: the fade in, the flash,
 * the rotozoom level and the fade out. The song order and row decide which of these act, so each
 * test sets a position, calls openingScene, and reads the frame and the globals. A value of -1
 * switches the fade in or the flash off, which leaves a plain picture to compare with. The
 * variable endArmed outlives a frame and keeps the flash from firing twice.
 */
#include "scenes/opening_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/song_position.h"
#include "fx/fades.h"
#include "scene_fixtures.h"

namespace {

class OpeningScene : public testing::Test {
protected:
    void SetUp() override { loadShowOnce(); }

    PreserveSong song;
    Preserve<float, float, float, float, float> state{openingTime, openingRotoLevel, openingFlash, openingFadeIn,
                                                      openingFadeOut};
    FrameBuffer frame{};
    DepthBuffer depth{};
};

TEST_F(OpeningScene, FirstFrameIsBlackOnAClearedDepthBuffer)
{
    setSong(0, 0);
    endArmed = 0;
    frame.fill(0x00FFFFFF);
    // An arbitrary value that must be gone afterwards: each entry has to be reset to the lowest
    // integer.
    depth.fill(5);
    openingScene(frame, depth, 0.0f);
    for (int i = 0; i < framePixels; ++i) {
        ASSERT_EQ(frame[i], 0u) << "pixel " << i;
        ASSERT_EQ(depth[i], std::numeric_limits<std::int32_t>::min()) << "depth " << i;
    }
    EXPECT_EQ(endArmed, 0);
}

// With ticks 0 every frame draws the same picture, so a frame differs from
// the plain one only by the flash.
TEST_F(OpeningScene, FlashAndEndArmedOnTheFirstRow64FromOrder1Only)
{
    struct Step {
        int order, row;
        bool flash;
    };
    // The order of the steps matters. The first four must run while endArmed is still 0, or they
    // would show nothing about the order and row limits; the last three follow the flash and show
    // that it is not repeated.
    const Step steps[] = {
        {0, 0, false}, {0, 70, false}, {-1, 80, false}, {1, 63, false},
        {1, 64, true}, {1, 65, false}, {2, 64, false},  {0, 64, false},
    };
    endArmed = 0;
    openingTime = 10.0f;
    openingFadeIn = -1.0f;
    openingFlash = -1.0f;
    setSong(0, 0);
    FrameBuffer plain;
    openingScene(plain, depth, 0.0f);
    ASSERT_GT(differingPixels(plain, FrameBuffer{}), 0);
    // A fresh flash has strength 64, so the expected frame is the plain one brightened by exactly
    // that.
    FrameBuffer flashed = plain;
    brightenFrame(flashed, 64);

    bool armedBefore = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "order " << step.order << " row " << step.row);
        setSong(step.order, step.row);
        openingScene(frame, depth, 0.0f);
        EXPECT_EQ(differingPixels(frame, step.flash ? flashed : plain), 0);
        EXPECT_EQ(openingFlash, step.flash ? 64.0f : -1.0f);
        // Mirrors endArmed: once a step has flashed, it stays set for the rest of the list.
        armedBefore = armedBefore || step.flash;
        EXPECT_EQ(endArmed, armedBefore ? 1 : 0);
        // With 0 ticks the flash does not fade by itself, so it is switched off by hand before the
        // next step.
        openingFlash = -1.0f;
    }
}

TEST_F(OpeningScene, RotozoomLayerRisesFromOrder1AndStopsAt1)
{
    struct Case {
        int order;
        float levelBefore, ticks, levelAfter;
    };
    // The level gains 0.01 per tick from order 1 on and is capped at 1, so 0.999 does not become
    // 1.009. The step is a float widened to double and the sum is narrowed once, which the exact
    // comparison depends on.
    const Case cases[] = {
        {0, 0.0f, 5.0f, 0.0f},  // also past row 64
        {1, 0.0f, 5.0f, static_cast<float>(5.0 * double{0.01f})},
        {1, 0.5f, 1.0f, static_cast<float>(0.5 + double{0.01f})},
        {3, 0.999f, 1.0f, 1.0f},
        {0, 1.5f, 0.0f, 1.0f},  // whatever the order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " level " << c.levelBefore);
        setSong(c.order, 70);
        endArmed = 1;  // no flash here
        openingRotoLevel = c.levelBefore;
        openingScene(frame, depth, c.ticks);
        EXPECT_EQ(openingRotoLevel, c.levelAfter);
    }
}

TEST_F(OpeningScene, FadeOutFromOrder4StaysBlackPast255)
{
    endArmed = 1;
    openingFadeIn = -1.0f;
    openingFlash = -1.0f;
    // Past 255 on purpose: were the amount cut to a byte, 300 would become 44 and the picture
    // would show through.
    openingFadeOut = 300.0f;

    setSong(3, 0);
    openingScene(frame, depth, 0.5f);
    EXPECT_GT(differingPixels(frame, FrameBuffer{}), 0);
    // At order 3 the fade out neither darkens nor moves; from order 4 it gains 6 per tick, so half
    // a tick makes it 303.
    EXPECT_EQ(openingFadeOut, 300.0f);

    setSong(4, 0);
    openingScene(frame, depth, 0.5f);
    EXPECT_EQ(differingPixels(frame, FrameBuffer{}), 0);
    EXPECT_EQ(openingFadeOut, 303.0f);
}

}  // namespace

/*
 * Checks that the overlay darkens the frame by its level and then adds the logo, scaled by pulseA
 * and placed by a sine of logoPhase. Each test sets the globals it depends on, draws one or two
 * frames and compares pixels. Both level and pulse take effect with the value they had before the
 * call and move afterwards, so the tests can tell the drawn value from the stored one.
 */
#include "scenes/logo_overlay.h"

#include <gtest/gtest.h>

#include "core/song_position.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scene_fixtures.h"

namespace {

constexpr std::uint32_t grey200 = 0x00C8C8C8;

class LogoOverlay : public testing::Test {
protected:
    void SetUp() override { loadShowOnce(); }

    PreserveSong song;
    Preserve<float, float> state{logoPhase, logoLevel};
    FrameBuffer frame{};
    DepthBuffer depth{};
};

// With no pulse the logo is not drawn, and only the darkening shows.
TEST_F(LogoOverlay, DarkensByTheLevelBeforeItsRise)
{
    struct Case {
        float levelBefore, ticks;
        std::uint32_t pixelAfter;
        float levelAfter;
    };
    // The level rises by 7 per tick. From 100 with 2 ticks, the grey 200 drops to 200 - 100 = 100,
    // or 0x64, and the level ends at 114; from 250 the channels clamp at 0 instead of wrapping.
    const Case cases[] = {
        {0.0f, 1.0f, grey200, 7.0f},  // the first frame leaves the scene below alone
        {100.0f, 2.0f, 0x00646464, 114.0f},
        {250.0f, 1.0f, 0x00000000, 255.0f},  // capped at 255
        {255.0f, 3.0f, 0x00000000, 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.levelBefore);
        logoLevel = c.levelBefore;
        pulseA = 0.0f;
        frame.fill(grey200);
        logoOverlay(frame, depth, c.ticks);
        EXPECT_EQ(logoLevel, c.levelAfter);
        for (int i = 0; i < framePixels; ++i)
            ASSERT_EQ(frame[i], c.pixelAfter) << "pixel " << i;
    }
}

TEST_F(LogoOverlay, FullLevelAndPulseShowTheLogoOnBlackWhereTheSwingPutsIt)
{
    const Image logo = decodePcx(logoImagePcx);
    struct Case {
        float phase;
        int centreRow;  // 25 + trunc(25 sin(phase * 0.008))
    };
    // The offset is truncated toward zero: phase 65.45 gives 12.5 and so row 37, and 196 gives
    // just under 25 and so row 49, with -196 mirroring it at row 1.
    const Case cases[] = {{0.0f, 25}, {65.45f, 37}, {196.0f, 49}, {-196.0f, 1}};
    int logoPixelsSeen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase);
        logoPhase = c.phase;
        logoLevel = 255.0f;
        pulseA = 1.0f;
        frame.fill(0);
        logoOverlay(frame, depth, 0.0f);
        for (int y = 0; y < frameRows; ++y) {
            // The logo has 101 rows, so its top lies 50 above the centre. With centres from 1 to
            // 49 this index runs from 1 to 98, and the logo covers the whole frame.
            const int logoRow = y - (c.centreRow - 50);
            for (int x = 0; x < frameColumns; ++x) {
                const std::uint32_t expected = logoRow < 101 ? logo[logoRow * 80 + x] : 0;
                logoPixelsSeen += expected != 0;
                ASSERT_EQ(frame[y * frameColumns + x], expected) << "pixel " << x << ", " << y;
            }
        }
    }
    // Without this, a logo that decoded to black would pass every comparison above.
    EXPECT_GT(logoPixelsSeen, 0);
}

TEST_F(LogoOverlay, PulseDecaysBelowZeroWhereTheLogoIsNotDrawn)
{
    // The phase is left unset here because the logo spans the frame wherever the swing puts it.
    // The pulse loses 0.2 per tick, so 0.1 is drawn once and then goes to -0.1.
    logoLevel = 255.0f;
    pulseA = 0.1f;
    frame.fill(0);
    logoOverlay(frame, depth, 1.0f);  // drawn at a tenth of its strength
    EXPECT_EQ(pulseA, -0.1f);
    EXPECT_GT(differingPixels(frame, FrameBuffer{}), 0);

    frame.fill(0);
    logoOverlay(frame, depth, 1.0f);
    EXPECT_EQ(pulseA, -0.3f);
    EXPECT_EQ(differingPixels(frame, FrameBuffer{}), 0);
}

}  // namespace

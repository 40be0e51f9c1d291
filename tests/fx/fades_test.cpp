/*
 * Runs darkenFrame and brightenFrame on whole frames and checks that red, green and blue each move
 * on their own, stop at 0 and 255, and lose the top byte. The first test fills a frame with one
 * colour per table row and compares each pixel. The second fades the same frame down and then up,
 * so the second fade works on what the first one left.
 */
#include "fx/fades.h"

#include <gtest/gtest.h>

namespace {

enum class Fade { darken, brighten };

struct FadeCase {
    Fade fade;
    int amount;
    std::uint32_t before;
    std::uint32_t after;
};

// Red 10, green 100, blue 255, with the unused top byte set.
constexpr std::uint32_t sample = 0xAAFF640A;

TEST(Fades, SaturateEachChannelAndClearTheTopByte)
{
    const FadeCase cases[] = {
        {Fade::darken, -1, sample, sample},  // switched off: not even the top byte changes
        {Fade::brighten, -1, sample, sample},
        {Fade::darken, 0, sample, 0x00FF640A},
        {Fade::brighten, 0, sample, 0x00FF640A},
        {Fade::darken, 16, sample, 0x00EF5400},    // red 0, green 84, blue 239
        {Fade::brighten, 16, sample, 0x00FF741A},  // red 26, green 116, blue 255
        {Fade::darken, 255, sample, 0x00000000},
        {Fade::darken, 1000, sample, 0x00000000},
        {Fade::brighten, 1000, sample, 0x00FFFFFF},
        {Fade::brighten, 255, 0x00000000, 0x00FFFFFF},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fade == Fade::darken ? "darken " : "brighten ")
                                        << c.amount);
        FrameBuffer frame;
        frame.fill(c.before);
        if (c.fade == Fade::darken)
            darkenFrame(frame, c.amount);
        else
            brightenFrame(frame, c.amount);
        for (int i = 0; i < framePixels; ++i)
            ASSERT_EQ(frame[i], c.after) << "pixel " << i;
    }
}

TEST(Fades, TreatChannelsIndependently)
{
    FrameBuffer frame;
    frame.fill(0);
    frame[0] = 0x00050A14;  // red 20, green 10, blue 5
    frame[3999] = 0x00F0E6DC;
    darkenFrame(frame, 10);
    EXPECT_EQ(frame[0], 0x0000000Au);
    EXPECT_EQ(frame[3999], 0x00E6DCD2u);
    // Red goes on from the 10 left above to 30. Green and blue were cut off at 0, so they come
    // back as 20, not as their old values plus 10.
    brightenFrame(frame, 20);
    EXPECT_EQ(frame[0], 0x0014141Eu);
    EXPECT_EQ(frame[3999], 0x00FAF0E6u);
}

}  // namespace

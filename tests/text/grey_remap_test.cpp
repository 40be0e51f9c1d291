/*
 * Checks that greyRemap, working in place, moves only exact greys in three bands: 20-23 to 0,
 * 72-99 to 71 and 144-147 to 143. One test probes both sides of each band's edges, the other that
 * the whole frame is covered.
 */
#include "text/grey_remap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Repeats v in the three low bytes; above 255 it would carry into the next channel.
constexpr std::uint32_t grey(std::uint32_t v) { return v * 0x010101; }

TEST(GreyRemap, MovesExactlyTheThreeBands)
{
    struct Case {
        std::uint32_t pixel;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {grey(19), grey(19)},     {grey(20), 0},           {grey(23), 0},
        {grey(24), grey(24)},     {grey(71), grey(71)},    {grey(72), grey(71)},
        {grey(85), grey(71)},     {grey(99), grey(71)},    {grey(100), grey(100)},
        {grey(143), grey(143)},   {grey(144), grey(143)},  {grey(147), grey(143)},
        {grey(148), grey(148)},   {0, 0},                  {grey(255), grey(255)},
        // Not exact greys.
        {0x151414, 0x151414},     {0x004848, 0x004848},    {0x909090 + 1, 0x909091},
        {0x01000000 | grey(20), 0x01000000 | grey(20)},
        {0xff000000 | grey(80), 0xff000000 | grey(80)},
    };

    FrameBuffer frame{};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        frame[i * 210] = cases[i].pixel;  // spread over the frame, down to its last row
    greyRemap(frame);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i) + " was " + std::to_string(cases[i].pixel));
        EXPECT_EQ(frame[i * 210], cases[i].expected);
    }
}

TEST(GreyRemap, ReachesEveryPixel)
{
    FrameBuffer frame;
    // 146 lies inside the third band, so a pixel passed over would still read 146.
    frame.fill(grey(146));
    greyRemap(frame);
    for (std::uint32_t pixel : frame)
        ASSERT_EQ(pixel, grey(143));
}

}  // namespace

/*
 * Checks nextFrameDue on made-up times, with no real clock and no waiting.
 */
#include "platform/surfaces/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(FramePacer, NextFrameKeepsTheScheduleUnlessFarBehind)
{
    const PaceClock::time_point start{};
    const milliseconds interval(16);
    // At 25 ms the answer is still 16, a moment already past, so the late frame runs at once and
    // the following ones keep their slots. At 200 ms the answer is the present time, which drops
    // the missed slots.
    const struct {
        const char* what;
        milliseconds now;   // since the last frame fell due
        milliseconds next;  // when the next one is due, likewise
    } cases[] = {
        {"early: wait for the slot", milliseconds(3), milliseconds(16)},
        {"right on time", milliseconds(16), milliseconds(16)},
        {"a little late: no wait, schedule kept", milliseconds(25), milliseconds(16)},
        {"exactly one frame behind: still caught up", milliseconds(32), milliseconds(16)},
        {"far behind: start afresh, no burst", milliseconds(200), milliseconds(200)},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(nextFrameDue(start, start + step.now, interval), start + step.next);
    }
}

}  // namespace

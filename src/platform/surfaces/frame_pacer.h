// Presenting at most one frame per display refresh. A terminal, unlike a
// console write, does not hold the program back: frames run back to back
// would pin a core and flood the terminal with output it cannot show.
// Animation follows the song clock, so pacing changes the load, not the show.
#pragma once

#include <chrono>

using PaceClock = std::chrono::steady_clock;

// When the frame after one due at `due` is due, seen at `now`: one interval
// later, unless that is more than an interval past, when the schedule starts
// afresh from `now` instead of rushing through the backlog.
PaceClock::time_point nextFrameDue(PaceClock::time_point due, PaceClock::time_point now,
                                   PaceClock::duration interval);

class FramePacer {
public:
    // At most `framesPerSecond` frames a second; 0 never waits.
    explicit FramePacer(int framesPerSecond);

    // When the next frame is due, as nextFrameDue says; now when frames
    // are not limited. Called once per frame.
    PaceClock::time_point nextFrame();

private:
    PaceClock::duration interval{};
    PaceClock::time_point due;
};

// Sleeps until `until`, or less when a signal arrives.
void sleepUntil(PaceClock::time_point until);

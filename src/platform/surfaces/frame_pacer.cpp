/*
 * Keeps frame deadlines on the steady clock: nextFrame moves the stored deadline on by one
 * interval and returns it without waiting, and sleepUntil blocks until a given time.
 */
#include "platform/surfaces/frame_pacer.h"

#include <ctime>

PaceClock::time_point nextFrameDue(PaceClock::time_point due, PaceClock::time_point now,
                                   PaceClock::duration interval)
{
    const PaceClock::time_point next = due + interval;
    // With a 20 ms interval and a frame due at 100, now = 135 gives 120, so a small delay is
    // caught up; now = 145 gives 145.
    return now - next > interval ? now : next;
}

FramePacer::FramePacer(int framesPerSecond) : due(PaceClock::now())
{
    // Zero or less leaves the interval zero, which nextFrame takes as unlimited.
    if (framesPerSecond > 0)
        interval = std::chrono::duration_cast<PaceClock::duration>(std::chrono::seconds(1)) / framesPerSecond;
}

PaceClock::time_point FramePacer::nextFrame()
{
    const PaceClock::time_point now = PaceClock::now();
    if (interval == PaceClock::duration::zero())
        return now;
    due = nextFrameDue(due, now, interval);
    return due;
}

void sleepUntil(PaceClock::time_point until)
{
    // steady_clock is CLOCK_MONOTONIC; an absolute deadline does not drift
    // with the time the frame itself took.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch());
    timespec deadline{};
    deadline.tv_sec = static_cast<std::time_t>(sinceEpoch.count() / 1000000000);
    deadline.tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

/*
 * Holds a loop to a frame rate by sleeping until deadlines spaced one interval apart; a zero
 * interval means no waiting.
 */
#include "platform/frame_pacer.h"

#include <cerrno>
#include <ctime>

PaceClock::time_point nextFrameDue(PaceClock::time_point due, PaceClock::time_point now,
                                   PaceClock::duration interval)
{
    const PaceClock::time_point next = due + interval;
    // Small delays are caught up, long ones dropped: with a 20 ms interval and next at 120, now
    // 135 still gives 120, but 141 gives 141.
    return now - next > interval ? now : next;
}

FramePacer::FramePacer(int framesPerSecond) : due(PaceClock::now())
{
    if (framesPerSecond > 0)
        interval = std::chrono::duration_cast<PaceClock::duration>(std::chrono::seconds(1)) / framesPerSecond;
}

void FramePacer::waitForNextFrame(bool (*stop)())
{
    if (interval == PaceClock::duration::zero())
        return;
    due = nextFrameDue(due, PaceClock::now(), interval);

    // steady_clock is CLOCK_MONOTONIC; an absolute deadline does not drift
    // with the time the frame itself took.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
    timespec deadline{};
    deadline.tv_sec = static_cast<std::time_t>(sinceEpoch.count() / 1000000000);
    deadline.tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
    // A handled signal interrupts the sleep; stop is asked only then, and if it declines, the same
    // deadline still holds.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
        if (stop())
            return;
}

// What each stage of a frame costs. The benchmark run keeps a timer and the
// frame path reports to it; the live show passes none and pays nothing.
#pragma once

#include <chrono>

using StageClock = std::chrono::steady_clock;

class StageTimer {
public:
    virtual void record(const char* stage, StageClock::duration spent) = 0;

protected:
    ~StageTimer() = default;
};

// Times one stage, from here to the end of the scope, when there is a timer.
class StageLap {
public:
    StageLap(StageTimer* timerOrNull, const char* stageName) : timer(timerOrNull), stage(stageName)
    {
        if (timer)
            start = StageClock::now();
    }
    ~StageLap()
    {
        if (timer)
            timer->record(stage, StageClock::now() - start);
    }
    StageLap(const StageLap&) = delete;
    StageLap& operator=(const StageLap&) = delete;

private:
    StageTimer* timer;
    const char* stage;
    StageClock::time_point start;
};

// What each stage of a frame costs. The benchmark run keeps a timer and the
// frame path reports to it; the live show passes none and pays nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

using StageClock = std::chrono::steady_clock;

// The stages of a frame: every scene routine, in the order the show loads
// them, then the two steps that turn the frame into cells.
enum class Stage {
    barScene,
    tunnelScene,
    logoOverlay,
    openingScene,
    meshScene,
    finaleScene,
    tunnelScene2,
    greyRemap,
    convert1x1,
};
constexpr std::size_t stageCount = 9;

// A stage's name, the routine's own, as the benchmark run prints it.
constexpr const char* stageName(Stage stage)
{
    constexpr std::array<const char*, stageCount> names = {
        "barScene",    "tunnelScene", "logoOverlay", "openingScene", "meshScene",
        "finaleScene", "tunnelScene2", "greyRemap",  "convert1x1",
    };
    return names[static_cast<std::size_t>(stage)];
}

class StageTimer {
public:
    virtual void record(Stage stage, StageClock::duration spent) = 0;

protected:
    ~StageTimer() = default;
};

// Times one stage, from here to the end of the scope, when there is a timer.
class StageLap {
public:
    StageLap(StageTimer* timerOrNull, Stage timedStage) : timer(timerOrNull), stage(timedStage)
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
    Stage stage;
    StageClock::time_point start;
};

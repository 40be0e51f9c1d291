// Stand-in until the module player lands: a wall clock and no song.
#include "shell/music.h"

#include <chrono>

int songOrder = 0;
int songRow = 0;
std::atomic<float> pulseA{0.0f};
std::atomic<float> pulseB{0.0f};

namespace {
std::chrono::steady_clock::time_point startTime;
bool firstStep = true;
float prevTime = 0.0f;

// Counts from startPlayback, which must run first; until then startTime is the clock's epoch.
float songSeconds()
{
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - startTime).count();
}
}  // namespace

bool startSound() { return true; }
void startPlayback() { startTime = std::chrono::steady_clock::now(); }

float clockStep()
{
    // The first step measures from itself, not from startPlayback, so it yields nearly 0 ticks.
    if (firstStep) {
        prevTime = songSeconds();
        firstStep = false;
    }
    const float now = songSeconds();
    const float dt = now - prevTime;
    prevTime = now;
    // Seconds to twentieths: a 0.05 s frame gives 1 tick.
    return dt * 20.0f;
}

void shutdownSound() {}

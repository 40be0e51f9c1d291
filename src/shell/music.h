// The song and its clock: every frame's ticks, order, row and the two
// instrument pulses follow what the listener hears.
#pragma once

#include <atomic>

extern int songOrder;
extern int songRow;
extern std::atomic<float> pulseA;  // instrument 9
extern std::atomic<float> pulseB;  // instrument 8

// Loads the module and opens the audio output; on failure prints one line
// on standard error and returns false.
bool startSound();
void startPlayback();
// Song time since the previous frame, in 1/20 s; updates songOrder and songRow.
float clockStep();
void shutdownSound();

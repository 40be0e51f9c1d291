/*
 * Defines the shared song position and pulses, initially zero or false.
 */
#include "core/song_position.h"

int songOrder = 0;
int songRow = 0;
bool songCameRound = false;
std::atomic<float> pulseA{0.0f};
std::atomic<float> pulseB{0.0f};

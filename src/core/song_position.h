// Where the song is, as the listener hears it. The song clock sets these at
// the start of every frame; the scenes only read them, and lower the pulses.
#pragma once

#include <atomic>

// Instruments whose notes the show follows, numbered as a tracker shows them.
constexpr int logoInstrument = 9;  // each note lights the logo: pulseA
constexpr int barInstrument = 8;   // each note makes the twisted bar flare: pulseB

extern int songOrder;
extern int songRow;
// True once the song has played to its end as the player tells it (it has
// come round to its beginning again): for a song that never comes back to
// order 0, where the show otherwise ends, this is where it ends.
extern bool songCameRound;
// Set to 1.0 by each note of their instrument; each is lowered only by the
// scene that shows it.
extern std::atomic<float> pulseA;  // logoInstrument's: lights the logo
extern std::atomic<float> pulseB;  // barInstrument's: makes the twisted bar flare

// What the song clock asks of the song player, within this folder, on the
// frame thread.
#pragma once

// In a fixed-step session, renders the audio of the next step at once, on
// the calling thread; else nothing (the output renders at its own pace).
void advanceFixedStep();

// Takes every event the rendering thread published up to sample frame
// `heard`, oldest first: `order` and `row` become those of the last row
// entered, `cameRound` true once the song has begun again, and each watched
// note calls its instrument's callback.
void takeHeardEvents(double heard, int& order, int& row, bool& cameRound);

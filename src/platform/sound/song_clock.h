// The song clock: every frame's ticks, order, row and the two instrument
// pulses follow what the listener hears.
//
// In a session begun with startSound and startPlayback (song_player.h), the
// frame thread calls clockStep once at the start of every frame. In a
// real-time session the clock is the sample being heard, so the show keeps
// step with the sound; in a fixed-step session each clockStep after the
// first advances the song by exactly 1/fixedFps s of audio, so times,
// orders, rows and pulses are the same on every run, to the sample.
#pragma once

// Song time since the previous frame, in 1/20 s, read at the sample being
// heard (0 on the first call); updates songOrder and songRow to the same
// moment, and raises the pulses of the notes heard by then.
float clockStep();

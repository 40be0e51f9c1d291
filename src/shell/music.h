// The song and its clock: every frame's ticks, order, row and the two
// instrument pulses follow what the listener hears.
//
// A session runs startSound (load the module, open an output), then
// startPlayback, then one clockStep at the start of every frame, and ends
// with shutdownSound. Two kinds of session:
//
//   - real time: the song plays on the sound card, or on the silent output
//     when there is none (or `silent` asks for it); the clock is the sample
//     being heard, so the show keeps step with the sound;
//   - fixed step (`fixedFps` above 0): no output and no real time. Each
//     clockStep after the first advances the song by exactly 1/fixedFps s of
//     audio, so times, orders, rows and pulses are the same on every run,
//     to the sample. For tests, benchmarks and recording:
//
//         startSoundFromFile("VORNIK.IT", {.fixedFps = 60});
//         startPlayback();
//         for (;;) { const float ticks = clockStep(); ... }  // 1/60 s per call
//         shutdownSound();
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

extern int songOrder;
extern int songRow;
extern std::atomic<float> pulseA;  // instrument 9
extern std::atomic<float> pulseB;  // instrument 8

constexpr const char* songFileName = "VORNIK.IT";

struct SoundSetup {
    bool silent = false;  // the silent output even when there is a sound card
    int fixedFps = 0;     // above 0: a fixed-step session, 1/fixedFps s per clockStep
};

// Loads songFileName from the working directory, or else from the installed
// data directory, opens the output, and registers instrumentCallback for
// instruments 9 and 8. On failure prints one line on standard error (naming
// the file and the reason) and returns false. Falling back to the silent
// output is announced with one line on standard error. Ends any earlier session.
bool startSound(const SoundSetup& setup = {});
// The same with a module file named by the caller, or held in memory.
bool startSoundFromFile(const std::string& path, const SoundSetup& setup);
bool startSoundFromMemory(std::span<const std::uint8_t> module, const SoundSetup& setup);

// Starts the song from its beginning.
void startPlayback();

// Song time since the previous frame, in 1/20 s, read at the sample being
// heard (0 on the first call); updates songOrder and songRow to the same
// moment, and raises the pulses of the notes heard by then.
float clockStep();

// Stops the song, frees it and closes the output. Safe to call at any time
// and more than once (not from a signal handler).
void shutdownSound();

// Called as instruments 9 and 8 start a note, at the moment it is heard, on
// the frame thread; the low byte of `param` is the instrument (numbered from
// 1, as a tracker shows it). Stores 1.0 into pulseA for 9, pulseB for 8.
void instrumentCallback(const void* song, unsigned param);

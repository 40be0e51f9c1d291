// The song: loaded, played on an output, and followed by the song clock
// (song_clock.h).
//
// A session runs startSound (load the module, open an output), then
// startPlayback, then one clockStep at the start of every frame, and ends
// with shutdownSound. Two kinds of session:
//
//   - real time: the song plays on the sound card, or on the silent output
//     when there is none (or `silent` asks for it); the clock is the sample
//     being heard, so the show keeps step with the sound;
//   - fixed step (`fixedFps` above 0): the fixed-step output, without a
//     device or real time. Each clockStep after the first advances the song
//     by exactly 1/fixedFps s of audio, so times, orders, rows and pulses
//     are the same on every run, to the sample. For tests, benchmarks and
//     recording:
//
//         startSoundFromFile("VORNIK.IT", {.fixedFps = 60});  // check its result
//         startPlayback();
//         for (;;) { const float ticks = clockStep(); ... }  // 1/60 s per call
//         shutdownSound();
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

constexpr const char* songFileName = "VORNIK.IT";

struct AudioOutput;

struct SoundSetup {
    bool silent = false;  // the silent output even when there is a sound card
    int fixedFps = 0;     // above 0: a fixed-step session, 1/fixedFps s per clockStep
    bool recorded = false;  // a fixed-step session whose sound is kept: rendered at full quality
    // The sound card's sound reaches the ear this much later than its output
    // reports (an amplifier, a television); negative: earlier. The song clock
    // counts it; the silent and fixed-step outputs ignore it.
    int audioDelayMs = 0;
    // Plays in the sound card's place when not null (tests).
    const AudioOutput* cardOutput = nullptr;
    // The present as the song clock reads it, when not null (tests that set
    // the time themselves; an output's stamps must come from it too).
    std::chrono::steady_clock::time_point (*now)() = nullptr;
};

// How starting a session went.
struct SoundStart {
    std::string problem;  // one line naming the file and the reason; empty when the song is ready
    std::string notice;   // one line the user should read though it plays (no sound card), or empty

    explicit operator bool() const { return problem.empty(); }
};

// Loads songFileName from the working directory, or else from the installed
// data directory, opens the output, and registers instrumentCallback for
// logoInstrument and barInstrument. Falls back to the silent output when
// there is no sound card, and says so in the notice. Refuses a song cut
// short. Ends any earlier session; prints nothing.
SoundStart startSound(const SoundSetup& setup = {});
// The same with a module file named by the caller, or held in memory.
SoundStart startSoundFromFile(const std::string& path, const SoundSetup& setup);
SoundStart startSoundFromMemory(std::span<const std::uint8_t> module, const SoundSetup& setup);

// One pass of the loaded song, in seconds; 0 when none is loaded.
double songLengthSeconds();

// Starts the song from its beginning.
void startPlayback();

// Stops the song, frees it and closes the output. Safe to call at any time
// and more than once (not from a signal handler).
void shutdownSound();

// Called as the watched instruments start a note, at the moment it is heard,
// on the frame thread; the low byte of `param` is the instrument (numbered
// from 1, as a tracker shows it). Stores 1.0 into pulseA for logoInstrument,
// pulseB for barInstrument.
void instrumentCallback(const void* song, unsigned param);

// Where the song's samples go. Three outputs share one shape: the sound card
// (through the sound server or SDL, or Web Audio in a browser); a silent sink of our own that takes the audio at real-time
// pace when there is no card (or none is wanted); and the fixed-step output,
// where the song's time is the only time. The first two call the render
// function one block at a time from a thread of their own (in a browser the
// card's comes between frames, on the page's one thread), the fixed-step one
// on the frame thread when it is told to advance.
#pragma once

#include <chrono>
#include <string>

constexpr int audioSampleRate = 44100;
constexpr int audioBlockFrames = 1024;  // 23 ms: what the sound card is asked to take at a time

using AudioClock = std::chrono::steady_clock;

struct AudioBlock {
    float* samples;  // interleaved stereo: 2 * frames values to fill
    int frames;
    // What the listener hears at `stamp`: every frame handed out before this
    // block except the last `queuedFrames`, which still wait in the output
    // (through a sound server: its latency, as it reports it). The
    // fixed-step output passes -frames: its blocks are heard as soon as they
    // are made.
    AudioClock::time_point stamp;
    int queuedFrames;
};

using AudioRenderFn = void (*)(const AudioBlock& block);

struct AudioOutput {
    // Gets ready to play, paused; false with a one-line reason.
    bool (*open)(AudioRenderFn render, std::string& reason);
    // From now on `render` is called at the output's pace.
    void (*start)();
    // Returns once no render call is running and none will follow.
    void (*stop)();
    // Releases the device; stop comes first.
    void (*close)();
    // The fixed-step output only (null for the others): renders the audio of
    // the next step at once, on the calling thread.
    void (*advance)();
};

// The card's is audio_card.cpp's, or audio_web.cpp's in the browser build.
extern const AudioOutput cardAudioOutput;
extern const AudioOutput silentAudioOutput;
extern const AudioOutput fixedStepAudioOutput;

// From any thread: the sound card's open, if it waits on a device or a
// sound server, gives up at once and fails, and so does every later one.
// For a user who quits while it waits.
void abandonCardOpening();

// The fixed-step output's step: advance renders 1/stepsPerSecond s of audio,
// rounded down to whole frames as a running total, so that n steps always
// make n * audioSampleRate / stepsPerSecond frames. Set before open.
void setFixedStepRate(int stepsPerSecond);

// Whoever wants the fixed-step output's sound (a recording): called with
// every block as soon as it is rendered, interleaved stereo at
// audioSampleRate, in the song's order. Null (the default) discards it.
// It hears every block from the next one on, until set again.
using AudioListener = void (*)(void* context, const float* samples, int frames);
void setFixedStepListener(AudioListener listener, void* context);

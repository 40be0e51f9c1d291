// Where the song's samples go. Two outputs share one shape: the sound card
// through SDL, and a silent sink of our own that takes the audio at
// real-time pace when there is no card (or none is wanted). Both call the
// same render function, one block at a time, from a thread of their own.
#pragma once

#include <chrono>
#include <csignal>
#include <string>

constexpr int audioSampleRate = 44100;
constexpr int audioBlockFrames = 1024;  // 23 ms: what the sound card is asked to take at a time

using AudioClock = std::chrono::steady_clock;

struct AudioBlock {
    float* samples;  // interleaved stereo: 2 * frames values to fill
    int frames;
    // What the listener hears at `stamp`: every frame handed out before this
    // block except the last `queuedFrames`, which still wait in the output.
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
};

// For the outputs: while one lives, the calling thread blocks every signal,
// and threads started meanwhile inherit that, so quit signals always reach
// the frame thread and never land on an audio thread.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved;
};

extern const AudioOutput sdlAudioOutput;
extern const AudioOutput silentAudioOutput;

// The sound card through SDL (which picks PipeWire, PulseAudio or ALSA on
// Linux, WASAPI or DirectSound on Windows), when no sound server of
// PulseAudio's kind is there (audio_card.cpp). How SDL's calls are reached
// is the platform's (sdl_calls.h).
#include "platform/sound/sdl_calls.h"

#include "platform/sound/audio_card_internal.h"
#include "platform/sound/audio_output.h"
#include "platform/process_signals.h"

namespace {

SdlCalls sdl{};

AudioRenderFn renderBlock = nullptr;
SDL_AudioDeviceID device = 0;
int deviceFrames = 0;  // what the device holds besides the block being made

// Kept by the callback thread only.
AudioClock::time_point expectedCall;
bool firstCall = true;

// Reaches SDL once and for all (a library once loaded stays); false with
// the reason when it is not there.
bool loadSdl(std::string& reason)
{
    if (sdl.setHint)
        return true;
    return findSdlCalls(sdl, reason);
}

void feed(void*, Uint8* stream, int length)
{
    const int frames = length / static_cast<int>(2 * sizeof(float));
    const AudioClock::duration blockTime = std::chrono::duration_cast<AudioClock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / audioSampleRate));
    // Calls come when the device has room, with the jitter of thread
    // wake-ups and, from some sound servers, in bursts. The stamp follows
    // the device's average pace instead: the expected moment of this call,
    // pulled an eighth of the way toward the real one; after a long stall
    // it starts afresh.
    const AudioClock::time_point now = AudioClock::now();
    AudioClock::time_point stamp = now;
    if (!firstCall && now - expectedCall < 4 * blockTime && expectedCall - now < 4 * blockTime)
        stamp = expectedCall + (now - expectedCall) / 8;
    firstCall = false;
    expectedCall = stamp + blockTime;
    renderBlock({reinterpret_cast<float*>(stream), frames, stamp, deviceFrames});
}

bool openSdl(AudioRenderFn render, std::string& reason)
{
    if (!loadSdl(reason))
        return false;
    // Quit signals belong to the show, not to SDL.
    sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quorvalenti");
    if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = sdl.getError();
        return false;
    }
    renderBlock = render;
    firstCall = true;
    SDL_AudioSpec want{};
    want.freq = audioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = audioBlockFrames;
    want.callback = feed;
    SDL_AudioSpec have{};
    {
        const SignalsBlocked quiet;
        device = sdl.openAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        reason = sdl.getError();
        sdl.quitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceFrames = have.samples;
    return true;
}

void startSdl()
{
    sdl.pauseAudioDevice(device, 0);
}

void stopSdl()
{
    // Pausing takes the device's lock, so no callback runs once it returns.
    if (device != 0)
        sdl.pauseAudioDevice(device, 1);
}

void closeSdl()
{
    if (device == 0)
        return;
    sdl.closeAudioDevice(device);
    device = 0;
    sdl.quitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

const AudioOutput sdlAudioOutput = {openSdl, startSdl, stopSdl, closeSdl, nullptr};

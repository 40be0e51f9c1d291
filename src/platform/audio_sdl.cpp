// The sound card, through SDL (which picks PipeWire, PulseAudio or ALSA).
#include <SDL.h>
#include <alsa/asoundlib.h>

#include "platform/audio_output.h"

namespace {

AudioRenderFn renderBlock = nullptr;
SDL_AudioDeviceID device = 0;
int deviceFrames = 0;  // what the device holds besides the block being made

// Kept by the callback thread only.
AudioClock::time_point expectedCall;
bool firstCall = true;

// libasound reports every failed probe on standard error, which would
// scribble over the terminal; SDL's own error says enough.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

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
    snd_lib_error_set_handler(quietAlsa);
    // Quit signals belong to the show, not to SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quorvalenti");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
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
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceFrames = have.samples;
    return true;
}

void startSdl()
{
    SDL_PauseAudioDevice(device, 0);
}

void stopSdl()
{
    // Pausing takes the device's lock, so no callback runs once it returns.
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
}

void closeSdl()
{
    if (device == 0)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

const AudioOutput sdlAudioOutput = {openSdl, startSdl, stopSdl, closeSdl, nullptr};

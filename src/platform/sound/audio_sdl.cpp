// The sound card through SDL (which picks PipeWire, PulseAudio or ALSA), when
// no sound server of PulseAudio's kind is there (audio_card.cpp).
// SDL brings some forty libraries with it (X11, Wayland, PulseAudio and
// theirs); they are opened only when a card is wanted, so a show without
// one starts without them. The headers give the calls' types only.
#include <SDL.h>
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include "platform/sound/audio_card_internal.h"
#include "platform/sound/audio_output.h"
#include "platform/process_signals.h"

namespace {

// The calls this output makes, found in the library when it is first opened.
struct SdlCalls {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_GetError) getError;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
};
SdlCalls sdl{};

AudioRenderFn renderBlock = nullptr;
SDL_AudioDeviceID device = 0;
int deviceFrames = 0;  // what the device holds besides the block being made

// Kept by the callback thread only.
AudioClock::time_point expectedCall;
bool firstCall = true;

// libasound reports every failed probe on standard error, which would
// scribble over the terminal; SDL's own error says enough.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

template <typename Call>
bool find(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

// Opens SDL once and for all (a library once loaded stays); false with the
// reason when it is not installed.
bool loadSdl(std::string& reason)
{
    if (sdl.setHint)
        return true;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reason = dlerror();
        return false;
    }
    SdlCalls calls{};
    if (!(find(library, "SDL_SetHint", calls.setHint) && find(library, "SDL_InitSubSystem", calls.initSubSystem) &&
          find(library, "SDL_QuitSubSystem", calls.quitSubSystem) && find(library, "SDL_GetError", calls.getError) &&
          find(library, "SDL_OpenAudioDevice", calls.openAudioDevice) &&
          find(library, "SDL_PauseAudioDevice", calls.pauseAudioDevice) &&
          find(library, "SDL_CloseAudioDevice", calls.closeAudioDevice))) {
        reason = "libSDL2 lacks the audio calls";
        return false;
    }
    // Without libasound SDL reaches the card another way, and nothing
    // needs quietening.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        decltype(&snd_lib_error_set_handler) setHandler = nullptr;
        if (find(alsa, "snd_lib_error_set_handler", setHandler))
            setHandler(quietAlsa);
    }
    sdl = calls;
    return true;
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

// The sound card: straight through a sound server of PulseAudio's kind when
// one is there, which reports its latency, so the song clock follows what is
// heard; otherwise through SDL (ALSA, or whatever SDL_AUDIODRIVER names),
// whose clock assumes the one block it holds. Whoever names an SDL driver
// gets SDL.
#include <cstdlib>

#include "platform/sound/audio_output.h"
#include "platform/sound/audio_card_internal.h"

namespace {

const AudioOutput* chosen = nullptr;

bool openCard(AudioRenderFn render, std::string& reason)
{
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    std::string serverReason;  // no server is no failure: SDL is tried next
    if ((sdlDriver == nullptr || *sdlDriver == '\0') && pulseAudioOutput.open(render, serverReason)) {
        chosen = &pulseAudioOutput;
        return true;
    }
    if (sdlAudioOutput.open(render, reason)) {
        chosen = &sdlAudioOutput;
        return true;
    }
    chosen = nullptr;
    return false;
}

void startCard()
{
    if (chosen)
        chosen->start();
}

void stopCard()
{
    if (chosen)
        chosen->stop();
}

void closeCard()
{
    if (chosen)
        chosen->close();
    chosen = nullptr;
}

}  // namespace

const AudioOutput cardAudioOutput = {openCard, startCard, stopCard, closeCard, nullptr};

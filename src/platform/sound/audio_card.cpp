// The sound card: through the sound server when one speaks PulseAudio's
// protocol, which reports its latency; else through SDL, whose clock
// assumes the one block it holds. SDL_AUDIODRIVER asks SDL by name, and it
// is honoured.
#include <cstdlib>

#include "platform/sound/audio_output.h"
#include "platform/sound/audio_card_internal.h"

namespace {

const AudioOutput* chosen = nullptr;

bool openCard(AudioRenderFn render, std::string& reason)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    std::string serverReason;
    if (!(driver && *driver) && pulseAudioOutput.open(render, serverReason)) {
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

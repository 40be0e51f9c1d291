// The sound card: through SDL, whose clock assumes the one block it holds;
// or, when QUORVALENTI_SOUND_SERVER=1 asks for it, straight through a sound
// server of PulseAudio's kind, which reports its latency. The server's way
// is not the default yet: on a loaded machine its reports were seen to lag
// what was heard by far more than SDL's assumption does.
#include <cstdlib>
#include <string_view>

#include "platform/sound/audio_output.h"
#include "platform/sound/audio_card_internal.h"

namespace {

const AudioOutput* chosen = nullptr;

bool openCard(AudioRenderFn render, std::string& reason)
{
    const char* server = std::getenv("QUORVALENTI_SOUND_SERVER");
    std::string serverReason;
    if (server && std::string_view(server) == "1" && pulseAudioOutput.open(render, serverReason)) {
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

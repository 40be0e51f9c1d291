// The sound card: straight through a sound server of PulseAudio's kind when
// one is there, which reports its latency, so the song clock follows what is
// heard; otherwise through SDL (ALSA, or whatever SDL_AUDIODRIVER names),
// whose clock assumes the one block it holds. Whoever names an SDL driver
// gets SDL.
#include <atomic>
#include <cstdlib>

#include "platform/sound/audio_output.h"
#include "platform/sound/audio_card_internal.h"

namespace {

const AudioOutput* chosen = nullptr;
std::atomic<bool> abandoned{false};

bool openCard(AudioRenderFn render, std::string& reason)
{
    chosen = nullptr;
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    const char* namedServer = std::getenv("PULSE_SERVER");
    std::string serverReason;
    if ((sdlDriver == nullptr || *sdlDriver == '\0') && pulseAudioOutput.open(render, serverReason)) {
        chosen = &pulseAudioOutput;
        return true;
    }
    // SDL's and ALSA's own ways to the server would wait on it as long again.
    if (soundServerHung() || abandoned.load()) {
        reason = serverReason;
        return false;
    }
    if (sdlAudioOutput.open(render, reason)) {
        chosen = &sdlAudioOutput;
        return true;
    }
    // No server at the usual place is no failure worth naming, but the one
    // the user named is.
    if (namedServer && *namedServer && !serverReason.empty())
        reason = serverReason + "; then SDL: " + reason;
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

void abandonCardOpening()
{
    abandoned.store(true);
}

bool cardOpeningAbandoned()
{
    return abandoned.load();
}

const AudioOutput cardAudioOutput = {openCard, startCard, stopCard, closeCard, nullptr};

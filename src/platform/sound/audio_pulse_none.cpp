// Where there is no sound server of PulseAudio's kind (Windows), the card
// is always SDL's (audio_card.cpp).
#include <string>

#include "platform/sound/audio_card_internal.h"

namespace {

bool openNoServer(AudioRenderFn, std::string& reason)
{
    reason = "no sound server of PulseAudio's kind on this system";
    return false;
}

void nothing() {}

}  // namespace

bool soundServerHung()
{
    return false;
}

const AudioOutput pulseAudioOutput = {openNoServer, nothing, nothing, nothing, nullptr};

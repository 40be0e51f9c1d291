// The sound card's two ways, which audio_card.cpp chooses between.
#pragma once

#include "platform/sound/audio_output.h"

// Through a sound server of PulseAudio's kind (PipeWire's too), which
// reports how far behind the listener is: audio_pulse.cpp.
extern const AudioOutput pulseAudioOutput;
// Through SDL: audio_sdl.cpp.
extern const AudioOutput sdlAudioOutput;

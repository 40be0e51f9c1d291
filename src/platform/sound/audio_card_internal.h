// The sound card's two ways, which audio_card.cpp chooses between.
#pragma once

#include "platform/sound/audio_output.h"

// Through a sound server of PulseAudio's kind (PipeWire's too), which
// reports how far behind the listener is: audio_pulse.cpp.
extern const AudioOutput pulseAudioOutput;
// True when its last open failed on a server that was there but did not
// answer: SDL and ALSA would only wait on the same server again.
bool soundServerHung();
// Through SDL: audio_sdl.cpp.
extern const AudioOutput sdlAudioOutput;

// True once abandonCardOpening was called: an open that waits gives up.
bool cardOpeningAbandoned();

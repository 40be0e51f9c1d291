// What the song player tells the song clock, within this folder: when the
// song starts, which frame is heard when, and when the session ends.
#pragma once

#include <cstdint>

#include "platform/sound/audio_output.h"

// On the rendering thread, after each block: at `stamp` the listener hears
// sample frame `heardFrame`, and everything up to `window` frames further
// has been rendered, its events published.
void publishHeardClock(std::int64_t heardFrame, AudioClock::time_point stamp, std::int64_t window);

// On the frame thread, before the output starts: the present is what `now`
// says (AudioClock::now when null), until resetSongClock.
void setSongClockTime(AudioClock::time_point (*now)());

// On the frame thread, before the output starts: frame 0 is heard now.
void startHeardClock();

// On the frame thread, once nothing renders: the clock as before any
// session, and songOrder and songRow back to 0.
void resetSongClock();

// The show's song, composed in code and written as VORNIK.IT at build time.
#pragma once

#include "itwriter/it_writer.h"

// Instruments whose notes the show watches (numbered as a tracker shows them).
constexpr int logoInstrument = 9;  // each note lights the logo
constexpr int barInstrument = 8;   // each note makes the twisted bar flare

itw::Module composeSong();

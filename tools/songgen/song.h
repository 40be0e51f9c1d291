// The show's song, composed in code and written as VORNIK.IT at build time.
#pragma once

#include "core/song_position.h"  // logoInstrument, barInstrument
#include "itwriter/it_writer.h"

itw::Module composeSong();

// The song's instruments, synthesised here: every sample is computed from
// oscillators, noise and filters of our own, with IEEE +, -, *, / and the
// generators' exact sine and exponential, so the bytes come out the same on
// every machine.
#pragma once

#include "itwriter/it_writer.h"

namespace song {

// The song's pace; the riser and the swell are cut to whole rows of it.
constexpr int speed = 6;
constexpr int tempo = 130;
constexpr double rowSeconds = speed * 2.5 / tempo;

// Instruments as a tracker numbers them; instrument n plays sample n.
enum Instrument : int {
    kick = 1,
    clap,
    closedHat,
    openHat,
    bass,
    pad,
    pluck,
    barHit,  // the twisted bar flares on each of its notes
    stab,    // the logo lights up on each of its notes
    lead,
    crash,
    riser,   // a noise sweep of 32 rows
    boom,
    bell,
    swell,   // a reversed cymbal of 16 rows, peaking on the next bar
    riff,    // a filtered saw pluck for the middle register
    instrumentCount = riff
};

// Fills in the module's samples and instruments.
void addSounds(itw::Module& module);

}  // namespace song

// Keys and quit requests: Escape ends the show; SIGINT, SIGTERM and SIGHUP
// ask it to quit, and the main loop answers on its next pass.
#pragma once

#include "platform/surfaces/frame_pacer.h"

// Reads every key waiting on the console's terminal, without blocking beyond
// the few milliseconds that tell a lone ESC from an escape sequence. True
// when one of them was Escape; all others are consumed and ignored.
bool escapePressed();

// Waits until a key is waiting on the console's terminal or `until` comes,
// whichever is first; less when a signal arrives.
void waitForKey(PaceClock::time_point until);

// From now on SIGINT, SIGTERM and SIGHUP only record that the process should
// quit; they also cut short a wait of the main loop.
void installQuitHandlers();
bool quitRequested();

// Which scenes run at which song order, and the road of one frame.
#pragma once

// Runs one frame; true when the show is over (that frame is not shown).
bool runFrame();

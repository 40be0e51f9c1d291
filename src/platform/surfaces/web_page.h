// The page around the canvas: the card that shows the banner and the loading
// dots and then offers the two modes, and the card the show ends on.
#pragma once

// One more loader has run.
void pageLoadingDot();
// Loading is done: the card offers colour and "ascii"; a click starts the show.
void pageReady();
// The show is over: the end card, with `problem` on it when it is not empty.
void pageEnded(const char* problem);
// A fixed-step run has shown its last frame `frame` (from 0), which stays on
// the canvas.
void pageStopped(long frame);

// A recording of the show: a surface that writes a file instead of showing
// it. The terminal recording (cast_recorder.h) and the video recording
// (video_recording.h) are both, so the program drives either the same way:
// set up, present every frame, then finish, or shut down to keep nothing.
#pragma once

#include "platform/surfaces/presenter.h"

class Recording : public Presenter {
public:
    // Completes the file under its name. False with problem() saying why;
    // then no file is left. Without finish, shutDown leaves no file either.
    virtual bool finish() = 0;
};

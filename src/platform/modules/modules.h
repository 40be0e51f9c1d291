// Two parts of the program live in modules of their own, with the heavy
// libraries behind them: the video recorder with FFmpeg's, the window with
// SDL's video and the forty libraries SDL brings. The program opens a
// module only when it is used, so the show in a terminal never loads them:
// it starts sooner and holds less memory. What a module and the program
// share is written down in module_boundary.h.
#pragma once

#include <memory>
#include <string>

#include "platform/recording/video_recording.h"
#include "platform/surfaces/picture_place.h"
#include "platform/surfaces/presenter.h"

// True when the environment names a display a window could open on.
bool displayAvailable();

// The show in a window (window_presenter.h); with `syncToRefresh`, showing
// a frame waits for the display's refresh; `scaleMode` says how the picture
// fills the window.
std::unique_ptr<Presenter> openWindowPresenter(bool syncToRefresh, ScaleMode scaleMode, std::string& problem);

// True when this build has a video recorder (its module may still be
// missing when the program runs); false where it records only .cast.
bool videoRecordingBuilt();

// A video recorder (video_recording.h).
std::unique_ptr<VideoRecording> openVideoRecorder(const VideoSetup& setup, std::string& problem);

// Each is made by its module, which then stays open for the process's life.
// A module is looked for beside the program, then where it is installed.
// Null, with `problem` saying why in one line, when the module cannot be
// opened or is of another version than the program.

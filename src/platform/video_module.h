// The video recorder and FFmpeg's libraries behind it live in a module of
// their own, opened the first time a video is recorded: the show itself
// never loads them, which keeps its start quick and its memory small.
#pragma once

#include <memory>
#include <string>

#include "platform/video_recorder.h"

// A recorder made by the module, which then stays open for the process's
// life. The module is looked for beside the program, then where it is
// installed. Null, with `problem` saying why, when it cannot be opened.
std::unique_ptr<VideoRecorder> openVideoRecorder(VideoSetup setup, std::string& problem);

// The show on the fixed-step clock, for the tools that run every frame the
// program would and look at what it sends: loaded as start-up loads it,
// with the song one step a frame.
#pragma once

#include <cstdio>
#include <string>

#include "platform/sound/song_player.h"
#include "scene_loading.h"

// Ready to play `mode` at `framesPerSecond`; false, with one line on
// standard error, when the show or the song cannot load.
inline bool startFixedStepShow(int framesPerSecond, CellMode mode)
{
    const std::string problem = loadShowFromBuild(mode);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return false;
    }
    const SoundStart sound = startSound({.fixedFps = framesPerSecond});
    if (!sound) {
        std::fprintf(stderr, "%s\n", sound.problem.c_str());
        return false;
    }
    startPlayback();
    return true;
}

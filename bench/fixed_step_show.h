// The show on the fixed-step clock, for the tools that run every frame the
// program would and look at what it sends: the scenes, the song (one step a
// frame) and both converter tables, as start-up makes them.
#pragma once

#include <cstdio>

#include "core/song_position.h"
#include "platform/sound/song_player.h"
#include "scene_loading.h"
#include "text/converters.h"

// Ready to play at `framesPerSecond`; false, with one line on standard
// error, when a scene or the song cannot load.
inline bool startFixedStepShow(int framesPerSecond)
{
    if (!loadScenesOnce()) {
        std::fprintf(stderr, "a scene cannot load\n");
        return false;
    }
    pulseA = 0.0f;
    const SoundStart sound = startSound({.fixedFps = framesPerSecond});
    if (!sound) {
        std::fprintf(stderr, "%s\n", sound.problem.c_str());
        return false;
    }
    shadeConverter.buildTable(0xffff);
    glyphConverter.buildTable(0xffff);
    startPlayback();
    return true;
}

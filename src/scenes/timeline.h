// Which scenes run at which song order, and the road of one frame: clock,
// scenes, end test, grey remap, conversion, presentation.
#pragma once

#include <array>
#include <cstdint>

#include "shell/frame.h"

constexpr int maxScenesPerFrame = 2;

// Set to 1 by the opening scene and never cleared; from then on the song's
// wrap back to order 0 ends the show.
extern std::int32_t endArmed;

// The scene routines that run at a song order, in the order they run.
struct SceneList {
    std::array<SceneFn, maxScenesPerFrame> scenes{};
    int count = 0;

    const SceneFn* begin() const { return scenes.data(); }
    const SceneFn* end() const { return scenes.data() + count; }
};
SceneList scenesAt(int order);

// Where runFrame takes each frame's ticks from: the song's clockStep, which
// also sets songOrder and songRow; a test may put a script of its own here.
extern float (*frameClock)();

// Runs one frame; true when the show is over, and that frame is neither
// converted nor shown.
bool runFrame();

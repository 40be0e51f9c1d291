// Which scenes run at which song order, and the first half of every frame's
// road: the scenes draw the song's moment, then the end test.
#pragma once

#include <array>

#include "core/frame.h"
#include "core/stage_timer.h"

constexpr int maxScenesPerFrame = 2;

// The scene routines that run at a song order, in the order they run.
struct SceneList {
    std::array<SceneFn, maxScenesPerFrame> scenes{};
    int count = 0;

    const SceneFn* begin() const { return scenes.data(); }
    const SceneFn* end() const { return scenes.data() + count; }
};
SceneList scenesAt(int order);

// Runs the scenes of songOrder over frameBuffer and depthBuffer, each timed
// as its stage when there is a timer. True when the show is over: the
// song is back at order 0 after the opening armed the end, or has come
// round to its beginning (songCameRound). That frame is drawn but never
// shown. Allocates nothing.
bool drawMoment(float ticks, StageTimer* timer = nullptr);

// The road of every frame, the same for the live show, the headless runs
// and the benchmarks: the scenes draw the song's moment into frameBuffer,
// and the frame is turned into cellGrid; the caller hands the grid to its
// presenter.
#pragma once

#include "core/stage_timer.h"
#include "text/converters.h"

// One frame at `ticks` of song time since the last. True when the show is
// over; that frame is drawn but not converted, so the surface keeps the
// frame shown last. Stages are timed when there is a timer. The frame as
// the scenes drew it goes into `drawn`, when there is one, before the
// conversion changes it.
bool runFrame(float ticks, CellMode mode, StageTimer* timer = nullptr, FrameBuffer* drawn = nullptr);

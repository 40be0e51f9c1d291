// Rotozoomer: a repeating texture, turned about the frame's centre and
// scaled, added to the whole frame.
#pragma once

#include <cstdint>

#include "core/frame.h"

// `texture` holds texWidth * texHeight pixels in frame format, row-major.
// `angle` indexes the fixed-point trig tables (1024 to a turn; it is masked
// here). `zoom` is texels per frame pixel. Each texel channel is scaled by
// `intensity`, truncated, and added to the frame, saturating at 255; black
// texels are added too (a negative intensity takes away, stopping at 0).
// Needs buildTrigTables() to have run.
void rotozoom(const std::uint32_t* texture, int texWidth, int texHeight, int angle, float zoom,
              float intensity, FrameBuffer& frame);

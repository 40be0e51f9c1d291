// Whole-frame fades toward black and toward white.
#pragma once

#include "core/frame.h"

// Each channel of every pixel loses `amount`, stopping at 0. A negative
// amount leaves the frame untouched (the scenes let their fade levels run
// below 0 to switch a fade off); amounts above 255 count as 255.
void darkenFrame(FrameBuffer& frame, int amount);

// Each channel of every pixel gains `amount`, stopping at 255; the same
// rules for negative and large amounts as darkenFrame.
void brightenFrame(FrameBuffer& frame, int amount);

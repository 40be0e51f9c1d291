// Moves three bands of exact greys, which the shade table would draw with a
// tint (brown, blue or cyan), onto neighbouring greys that it draws neutral.
#pragma once

#include "core/frame.h"

void greyRemap(FrameBuffer& frame);

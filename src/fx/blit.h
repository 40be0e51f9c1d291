// Stretched sprite blits: a picture scaled to dstWidth x dstHeight, centred
// on (centreColumn, centreRow) of the frame, clipped to the frame.
#pragma once

#include <cstdint>

#include "core/frame.h"

// `image` holds srcWidth * srcHeight pixels in frame format, row-major;
// both sizes must be below 32768. `frame` is the 80x50 pixels of a
// FrameBuffer (frame.data()). Source pixels that are exactly 0 are
// transparent.
// Each channel of a drawn pixel is scaled by `intensity`, truncated, and
// added to the frame's channel, saturating at 255. Nothing is drawn for an
// intensity of 0 or less, or a non-positive destination size.
void blitAdd(const std::uint32_t* image, std::uint32_t* frame, int srcWidth, int srcHeight,
             int dstWidth, int dstHeight, int centreColumn, int centreRow, float intensity);

// As blitAdd, but subtracts, saturating at 0; intensities above 1 count as 1.
void blitSub(const std::uint32_t* image, std::uint32_t* frame, int srcWidth, int srcHeight,
             int dstWidth, int dstHeight, int centreColumn, int centreRow, float intensity);

// The second polar tunnel (orders 18 to 21): the first tunnel's machinery
// with one or two centres, a slower clock, a wider angle step, a large dark
// spot and a flash at order 20.
#pragma once

#include "core/frame.h"

// Decodes the texture, tabulates the polar terms and builds the spot.
void loadTunnelScene2();
// Writes every pixel of the frame; does not use the depth buffer.
void tunnelScene2(FrameBuffer& frame, DepthBuffer& depth, float ticks);

// They persist across the scene's stretches and are never reset.
extern float tunnel2Time;       // grows by 3 per tick
extern float tunnel2Flash;      // white flash level, 255 at start, unclamped
extern bool tunnel2FlashFired;  // the order flash has been given

// The first polar tunnel (orders 5 to 10): four wandering centres stream a
// texture out of the screen, each with a small dark spot, under two
// full-screen pictures whose strength pulses; a flash at order 7.
#pragma once

#include "core/frame.h"

// Tabulates the polar terms, builds the spot and decodes the three pictures.
void loadTunnelScene();
// Writes every pixel of the frame; does not use the depth buffer.
void tunnelScene(FrameBuffer& frame, DepthBuffer& depth, float ticks);

// They persist across the scene's stretches and are never reset.
extern float tunnelTime;        // grows by 5 per tick
extern float tunnelFlash;       // white flash level, 255 at start, unclamped
extern bool tunnelFlashFired;   // the order flash has been given

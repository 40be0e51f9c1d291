// The closing scene: four rotozoomed layers stream toward the viewer, each
// small and dark far away, bright as it grows and fading as it passes; over
// them a picture pair scrolls up, and from order 22 a second picture pulses.
#pragma once

#include <array>

#include "core/frame.h"

constexpr int finaleSteps = 1000;  // steps of one layer's flight

// Decodes the finale's six pictures and builds its two flight tables.
void loadFinaleScene();
void finaleScene(FrameBuffer& frame, DepthBuffer& depth, float ticks);

// Per flight step: the layer's zoom (2 far away, down to 0.002 close up) and
// its brightness hump (0, up to 1 halfway, back to nearly 0).
extern std::array<float, finaleSteps> finaleZoom;
extern std::array<float, finaleSteps> finaleSine;

// Shared by the stretch at orders 16 and 17 and the one from order 22.
extern float finaleTime;       // the sum of the ticks of all its frames
extern float finaleLevel;      // fade level 0..255
extern float finaleSpriteRow;  // centre row of the scrolling pair

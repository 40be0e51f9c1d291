// Over the first tunnel at orders 9 and 10: the tunnel darkens to black
// while a tall logo swings up and down, lit by each note of instrument 9.
#pragma once

#include "core/frame.h"

// Decodes the logo.
void loadLogoOverlay();
// Draws over the frame the scene before it left; does not use the depth
// buffer. Decays pulseA, which nothing else lowers.
void logoOverlay(FrameBuffer& frame, DepthBuffer& depth, float ticks);

// They persist and are never reset.
extern float logoPhase;  // phase of the swing, grows by 5 per tick
extern float logoLevel;  // darkening of the scene below, 0 to 255; / 255 the logo's brightness

// The opening (orders 0 to 4): out of black two breathing pictures of one
// outline, one subtracted and one added; from order 1 a rotating, zooming
// texture fades in beneath them; at the first row 64 from order 1 a white
// flash arms the end of the show; from order 4 everything fades to black.
#pragma once

#include <cstdint>

#include "core/frame.h"

// Decodes the subtracted picture, the texture and the added picture.
void loadOpeningScene();
// Clears the frame and the depth buffer, then draws; sets endArmed.
void openingScene(FrameBuffer& frame, DepthBuffer& depth, float ticks);

// Set to 1 by the opening scene and never cleared; from then on the song's
// wrap back to order 0 ends the show.
extern std::int32_t endArmed;

// They persist for the whole process and are never reset.
extern float openingTime;       // the sum of the ticks of all its frames
extern float openingRotoLevel;  // the rotozoom layer's level, 0 to 1
extern float openingFlash;      // white flash, unclamped below 0
extern float openingFadeIn;     // darkening of the fade from black, unclamped below 0
extern float openingFadeOut;    // darkening of the fade to black, unclamped above 255

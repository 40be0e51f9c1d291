// The twisted bar: a thick bar with a five-lobed cross-section lying across
// the screen, turning about its long axis with a twist that writhes along
// it, over a backdrop; lit by instrument 8 and flashed white at order 14.
#pragma once

#include <array>
#include <cstdint>

#include "core/frame.h"
#include "image/pcx.h"

constexpr int barOutlinePoints = 64;  // points around the cross-section
constexpr int barTurnSteps = 512;     // precomputed turning angles per turn

// Decodes the bar's pictures and precomputes, for every turning step, which
// screen rows the bar covers, the texture column each shows and its shade.
void loadBarScene();
void barScene(FrameBuffer& frame, DepthBuffer& depth, float ticks);

// The loader's last step on its own: rebuilds barTexColumn, barCovered and
// barShade of every turning step from profileRow, profileDepth and profileTexU.
void buildBarVisibility();

// The loader's tables, read-only once built. Outline tables are indexed by
// point; the others by point * 512 + step or by row * 512 + step.
extern std::array<std::int32_t, barOutlinePoints> profileX;
extern std::array<std::int32_t, barOutlinePoints> profileY;
extern std::array<std::int32_t, barOutlinePoints> profileTexU;
extern std::array<std::int32_t, barOutlinePoints * barTurnSteps> profileDepth;
extern std::array<std::int32_t, barOutlinePoints * barTurnSteps> profileRow;
extern std::array<std::int32_t, frameRows * barTurnSteps> barTexColumn;
extern std::array<std::int32_t, frameRows * barTurnSteps> barCovered;
extern std::array<std::int32_t, frameRows * barTurnSteps> barShade;

// The bar's texture, 1280x256, wrapped once around the outline and stretched
// along the bar; and the 80x50 backdrop behind it.
extern IndexedImage barTexture;
extern Image barBackdrop;

// The scene's clock and its white flash; they persist across the stretches
// of the song in which the scene runs and are never reset.
extern float barTime;
extern float barFlash;
extern bool barFlashFired;

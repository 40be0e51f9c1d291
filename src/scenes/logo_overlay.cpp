#include "scenes/logo_overlay.h"

#include <cmath>

#include "core/song_position.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"

float logoPhase = 0.0f;
float logoLevel = 0.0f;

namespace {

Image logoImage;  // 80 x 101

}  // namespace

void loadLogoOverlay()
{
    logoImage = decodePcx(logoImagePcx);
}

void logoOverlay(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    logoPhase = static_cast<float>(logoPhase + double{ticks} * 5.0f);
    // The level before this frame's rise: the first frame leaves the scene
    // below as it is.
    darkenFrame(frame, static_cast<int>(logoLevel));
    logoLevel = static_cast<float>(logoLevel + double{ticks} * 7.0f);
    if (logoLevel > 255.0f)
        logoLevel = 255.0f;

    // The centre swings between rows 0 and 50, so the 101-row logo shows
    // its lower half at the top of the swing and its upper half at the bottom.
    const int centreRow = 25 + static_cast<int>(25.0f * std::sin(logoPhase * double{0.008f}));
    const float pulse = pulseA.load(std::memory_order_relaxed);
    const float intensity = static_cast<float>(logoLevel * double{0.003921569f} * pulse);
    blitAdd(logoImage.data(), frame.data(), 80, 101, 80, 101, 40, centreRow, intensity);
    // No lower bound: between notes the pulse runs below 0 and the logo,
    // drawn at an intensity of 0 or less, is not drawn at all.
    pulseA.store(static_cast<float>(pulse - double{ticks} * 0.2f), std::memory_order_relaxed);
}

#include "scenes/opening_scene.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "fx/rotozoom.h"
#include "image/builtin_images.h"
#include "image/pcx.h"

std::int32_t endArmed = 0;
float openingTime = 0.0f;
float openingRotoLevel = 0.0f;
float openingFlash = 0.0f;
float openingFadeIn = 255.0f;
float openingFadeOut = 0.0f;

namespace {

Image openingSubSprite;  // 80 x 50, the same outline as the added picture
Image openingTexture;    // 256 x 256
Image openingAddSprite;  // 80 x 50

}  // namespace

void loadOpeningScene()
{
    openingSubSprite = decodePcx(openingSubSpritePcx);
    openingTexture = decodePcx(openingTexturePcx);
    openingAddSprite = decodePcx(openingAddSpritePcx);
}

void openingScene(FrameBuffer& frame, DepthBuffer& depth, float ticks)
{
    openingTime = openingTime + ticks;
    const double t = openingTime;
    const int angle = static_cast<int>(openingTime) & trigMask;

    depth.fill(std::numeric_limits<std::int32_t>::min());
    frame.fill(0);

    rotozoom(openingTexture.data(), 256, 256, angle, static_cast<float>(std::sin(t * 0.01f) * 0.1f + 1.0f),
             static_cast<float>(openingRotoLevel * double{0.4f}), frame);
    // The subtracted picture is always 4 wider and 4 taller than the added
    // one, which leaves a dark rim round it.
    const int breathWidth = static_cast<int>(20.0f * (std::sin(t * 0.1f) + 1.0f));
    const int breathHeight = static_cast<int>(30.0f * (std::cos(t * 0.2f) + 1.0f));
    blitSub(openingSubSprite.data(), frame.data(), 80, 50, 84 + breathWidth, 54 + breathHeight, 40, 28, 1.0f);
    blitAdd(openingAddSprite.data(), frame.data(), 80, 50, 80 + breathWidth, 50 + breathHeight, 40, 28, 1.0f);

    if (songOrder >= 1)
        openingRotoLevel = static_cast<float>(openingRotoLevel + double{ticks} * 0.01f);
    if (openingRotoLevel > 1.0f)
        openingRotoLevel = 1.0f;

    // Once in the life of the process: the song has reached the point from
    // which its wrap back to order 0 ends the show.
    if (endArmed == 0 && songOrder >= 1 && songRow >= 64) {
        endArmed = 1;
        openingFlash = 64.0f;
    }

    // The levels run on past 0 (and the fade-out past 255) unclamped: the
    // fades do nothing below 0 and cap at 255.
    brightenFrame(frame, static_cast<int>(openingFlash));
    openingFlash = static_cast<float>(openingFlash - double{ticks} * 5.0f);
    darkenFrame(frame, static_cast<int>(openingFadeIn));
    openingFadeIn = static_cast<float>(openingFadeIn - double{ticks} * 2.0f);
    if (songOrder >= 4) {
        darkenFrame(frame, static_cast<int>(openingFadeOut));
        openingFadeOut = static_cast<float>(openingFadeOut + double{ticks} * 6.0f);
    }
}

/*
 * Both fades rewrite the frame in place, channel by channel, and what clipping loses stays lost,
 * so darkening then brightening does not restore the picture.
 */
#include "fx/fades.h"

#include <algorithm>

#include "fx/pixel_arithmetic.h"

void darkenFrame(FrameBuffer& frame, int amount)
{
    if (amount < 0)
        return;
    amount = std::min(amount, 255);
    for (std::uint32_t& pixel : frame) {
        // The cast to int lets 16 - 40 become -24 and stop at 0; unsigned it would wrap to a huge
        // value.
        pixel = fx::packPixel(std::max(static_cast<int>(fx::red(pixel)) - amount, 0),
                              std::max(static_cast<int>(fx::green(pixel)) - amount, 0),
                              std::max(static_cast<int>(fx::blue(pixel)) - amount, 0));
    }
}

void brightenFrame(FrameBuffer& frame, int amount)
{
    if (amount < 0)
        return;
    // Capped before the additions, so no sum exceeds 510 and int cannot overflow.
    amount = std::min(amount, 255);
    for (std::uint32_t& pixel : frame) {
        pixel = fx::packPixel(std::min(static_cast<int>(fx::red(pixel)) + amount, 255),
                              std::min(static_cast<int>(fx::green(pixel)) + amount, 255),
                              std::min(static_cast<int>(fx::blue(pixel)) + amount, 255));
    }
}

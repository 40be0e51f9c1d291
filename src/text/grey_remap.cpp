#include "text/grey_remap.h"

#include <cstdint>

namespace {

// True when pixel is the grey v (bits 24-31 clear) for some v in [low, high].
bool isGreyIn(std::uint32_t pixel, std::uint32_t low, std::uint32_t high)
{
    const std::uint32_t v = pixel & 0xff;
    return pixel == v * 0x010101 && v >= low && v <= high;
}

}  // namespace

void greyRemap(FrameBuffer& frame)
{
    for (std::uint32_t& pixel : frame) {
        // 6-bit level 5: light shade brown on black.
        if (isGreyIn(pixel, 20, 23))
            pixel = 0;
        // Levels 18-24: medium shade brown on blue or on cyan.
        if (isGreyIn(pixel, 72, 99))
            pixel = 0x474747;
        // Level 36: dark shade light grey on brown.
        if (isGreyIn(pixel, 144, 147))
            pixel = 0x8f8f8f;
    }
}

// Saturating channel arithmetic shared by the effects of this folder;
// nothing outside fx/ includes it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fx {

inline std::uint32_t red(std::uint32_t pixel) { return pixel & 0xFF; }
inline std::uint32_t green(std::uint32_t pixel) { return pixel >> 8 & 0xFF; }
inline std::uint32_t blue(std::uint32_t pixel) { return pixel >> 16 & 0xFF; }

// Written pixels always have bits 24-31 clear.
inline std::uint32_t packPixel(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16;
}

inline int saturate(int channel) { return std::clamp(channel, 0, 255); }

// The channel times the intensity, truncated toward zero. The product is
// formed in double, which holds it exactly, so a float intensity such as
// 0.5 gives exactly half the channel, rounded down.
inline int scaleChannel(std::uint32_t channel, double intensity)
{
    return static_cast<int>(channel * intensity);
}

inline std::uint32_t addScaled(std::uint32_t frame, std::uint32_t source, double intensity)
{
    return packPixel(saturate(static_cast<int>(red(frame)) + scaleChannel(red(source), intensity)),
                     saturate(static_cast<int>(green(frame)) + scaleChannel(green(source), intensity)),
                     saturate(static_cast<int>(blue(frame)) + scaleChannel(blue(source), intensity)));
}

inline std::uint32_t subtractScaled(std::uint32_t frame, std::uint32_t source, double intensity)
{
    return packPixel(saturate(static_cast<int>(red(frame)) - scaleChannel(red(source), intensity)),
                     saturate(static_cast<int>(green(frame)) - scaleChannel(green(source), intensity)),
                     saturate(static_cast<int>(blue(frame)) - scaleChannel(blue(source), intensity)));
}

}  // namespace fx

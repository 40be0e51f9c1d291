// Checks a picture of the cells as a window or page shows it filled: the
// 640x600 picture (0xRRGGBB, row-major) scaled to `width` x `height` at
// `x`, `y` of `shown` (`shownWidth` x `shownHeight`), on black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "" when every screen pixel inside one picture pixel is exactly its colour,
// every picture pixel's centre pixel among them, and a screen pixel that a
// picture pixel's edge crosses (the at most one blended one) lies between
// the colours it crosses; else the first pixel that is not.
std::string scaledPictureFault(const std::vector<std::uint32_t>& shown, int shownWidth, int shownHeight,
                               const std::vector<std::uint32_t>& picture, int x, int y, int width, int height);

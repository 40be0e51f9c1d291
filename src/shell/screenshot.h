// Pictures of the console: every cell of a grid drawn with the built-in 8x12
// font in the 16 VGA text colours, as a text-mode screen would show it.
#pragma once

#include <array>
#include <cstdint>

#include "shell/frame.h"

constexpr int screenshotWidth = frameColumns * 8;  // 640
constexpr int screenshotHeight = frameRows * 12;   // 600

// Three bytes per pixel, red, green, blue; row-major, row 0 at the top.
using ScreenshotPixels = std::array<std::uint8_t, screenshotWidth * screenshotHeight * 3>;

// Draws each cell's character (low byte) in the foreground colour of its
// attribute's low nibble on the background colour of its high nibble.
void renderCells(const CellGrid& cells, ScreenshotPixels& pixels);

// Renders the cells and writes them to `path` as an 8-bit RGB PNG. On
// failure prints one line naming the file on standard error and returns false.
bool writeScreenshot(const CellGrid& cells, const char* path);

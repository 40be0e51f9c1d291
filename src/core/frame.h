// The show's shared buffers: one 80x50 true-colour frame, its depth buffer
// and the grid of character cells it is converted into.
#pragma once

#include <array>
#include <cstdint>

constexpr int frameColumns = 80;
constexpr int frameRows = 50;
constexpr int framePixels = frameColumns * frameRows;

// Red in bits 0-7, green 8-15, blue 16-23; bits 24-31 are 0 on every pixel
// an effect writes and ignored by the converters.
using FrameBuffer = std::array<std::uint32_t, framePixels>;

// 16.16 depths; in front of the viewer depths are negative, greater is nearer.
using DepthBuffer = std::array<std::int32_t, framePixels>;

// Character (code page 437) in bits 0-7, console attribute in bits 8-15:
// foreground in the low nibble, background in the high nibble.
using CellGrid = std::array<std::uint16_t, framePixels>;

// A scene's per-frame routine.
using SceneFn = void (*)(FrameBuffer& frame, DepthBuffer& depth, float ticks);

extern FrameBuffer frameBuffer;
extern DepthBuffer depthBuffer;
extern CellGrid cellGrid;

// Depth-buffered triangle fillers: the only part of the engine that writes
// to the FrameBuffer and the DepthBuffer.
//
// Corners are (column, row, depth) with depth carried in 16.16 fixed point;
// a pixel is written only where the stored depth is less than the new one
// (an equal depth loses). Rows are walked top to bottom, the bottom row of a
// triangle is never drawn, and everything is clipped to the 80x50 frame.
// Any int is taken for any argument. A depth beyond -32768..32767 does not
// fit the DepthBuffer's 16.16: a pixel nearer than that range is stored as
// its nearest value, and one farther is never drawn.
#pragma once

#include <cstdint>
#include <span>

#include "core/frame.h"

constexpr int textureSide = 256;

// A 256x256 texture, texel (column c, row r) at r * 256 + c; lookups wrap.
using TextureView = std::span<const std::uint32_t, textureSide * textureSide>;

// (u, v) is the texel column and row at each corner.
void drawTexturedTriangle(int x0, int y0, int z0, int x1, int y1, int z1, int x2, int y2, int z2,
                          int u0, int v0, int u1, int v1, int u2, int v2, TextureView texture,
                          FrameBuffer& frame, DepthBuffer& depth);

// One row from column left up to right (exclusive); depths, u and v in 16.16;
// rowOffset is row * 80 for a row in 0..49.
void drawTexturedSpan(int left, int right, int leftDepth, int rightDepth, int leftU, int rightU,
                      int leftV, int rightV, int rowOffset, TextureView texture, FrameBuffer& frame,
                      DepthBuffer& depth);

void drawFlatTriangle(int x0, int y0, int z0, int x1, int y1, int z1, int x2, int y2, int z2,
                      std::uint32_t colour, FrameBuffer& frame, DepthBuffer& depth);

void drawFlatSpan(int left, int right, int leftDepth, int rightDepth, int rowOffset,
                  std::uint32_t colour, FrameBuffer& frame, DepthBuffer& depth);

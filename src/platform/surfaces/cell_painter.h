// One console cell as a text-mode screen shows it: its character (low byte)
// in the built-in 8x12 font, drawn in the foreground colour of its attribute's
// low nibble on the background colour of its high nibble. The picture files
// and the window both paint their cells here, so they show the same pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/frame.h"
#include "text/font_glyphs.h"

// The whole grid as pixels: 640x600.
constexpr int cellPictureWidth = frameColumns * glyphWidth;
constexpr int cellPictureHeight = frameRows * glyphHeight;

enum class PixelLayout {
    rgb24,   // three bytes: red, green, blue
    xrgb32,  // one native 32-bit word 0xffRRGGBB
    rgba32,  // four bytes: red, green, blue, 255 (a browser canvas's own)
};

// Paints `cell` with its top-left pixel at `topLeft`; rows are `pitch` bytes apart.
void paintCell(std::uint16_t cell, std::uint8_t* topLeft, std::ptrdiff_t pitch, PixelLayout layout);

// Rows of cells, `first` to `last`; empty when last < first.
struct CellRows {
    int first = frameRows;
    int last = -1;
};

// Paints into `picture` (cellPictureWidth x cellPictureHeight, rows `pitch`
// bytes apart) the cells of `cells` that differ from `shown`, or all of them
// when `whole`, and keeps them in `shown`. Returns the rows they lie in.
CellRows paintChangedCells(const CellGrid& cells, CellGrid& shown, bool whole, std::uint8_t* picture,
                           std::ptrdiff_t pitch, PixelLayout layout);

// Each of the 16 colours as three one-byte samples, one per plane (for
// example Y, Cb and Cr).
using PlaneColours = std::array<std::array<std::uint8_t, 3>, 16>;

// Paints `cell` into three planes of one byte per pixel; `topLeft[p]` is the
// cell's top-left sample in plane p, whose rows are `pitch[p]` bytes apart.
void paintCellPlanes(std::uint16_t cell, std::uint8_t* const topLeft[3], const int pitch[3],
                     const PlaneColours& colours);

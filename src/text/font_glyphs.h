// The built-in 8x12 code page 437 font. Glyph c is the 12 row bytes at
// fontGlyphs[12 * c], row 0 at the top; bit b of a row is pixel column b,
// bit 0 the leftmost; a set bit is ink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int glyphWidth = 8;
constexpr int glyphHeight = 12;
constexpr std::size_t fontBytes = 256 * glyphHeight;

extern const std::array<std::uint8_t, fontBytes> fontGlyphs;

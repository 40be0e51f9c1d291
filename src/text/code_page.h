// What a cell means outside a real text-mode console: the colours of its
// attribute nibbles and the Unicode characters of its code page 437 codes.
#pragma once

#include <array>
#include <cstdint>

struct ConsoleRgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The 16 standard VGA text colours in console attribute order (0 black,
// 1 blue, ... 6 brown, 7 light grey, 8 dark grey, 9-15 the bright forms).
extern const std::array<ConsoleRgb, 16> consoleRgb;

// Code page 437 to Unicode: 0 is a space, 1-31 and 127 the graphic symbols
// the console shows for them (smileys, card suits, arrows, house), 32-126
// ASCII, 128-255 the accented letters, box drawing, shades, blocks, Greek and
// mathematical signs.
extern const std::array<char32_t, 256> cp437ToUnicode;

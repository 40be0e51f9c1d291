// Decoding of 8-bit, single-plane, run-length PCX pictures with a 256-colour
// palette at the end, the kind every built-in picture is.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// A decoded picture: width * height pixels in frame format, row-major, no
// header. Its users know its size from the picture list; pixel value 0
// (palette black) is transparent to the blits.
using Image = std::vector<std::uint32_t>;

// The current picture's palette in frame format, rewritten by every decode.
extern std::array<std::uint32_t, 256> paletteScratch;

// Decodes the `size` bytes at `data`, which must be the whole file: the
// palette is found by counting 768 bytes back from its end. Width and height
// are xmax + 1 and ymax + 1 of the header. Every code byte up to 192 is a
// literal pixel, every higher one a run of (code - 192). Whatever the bytes,
// nothing outside them is read and nothing outside the result is written;
// pixels the data does not reach are 0.
Image decodePcx(const std::uint8_t* data, int size);

// A whole file in memory, such as a built-in picture.
inline Image decodePcx(std::span<const std::uint8_t> file)
{
    return decodePcx(file.data(), static_cast<int>(file.size()));
}

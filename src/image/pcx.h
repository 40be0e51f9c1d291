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

// A picture kept as the file has it, a palette index per pixel: a quarter
// of the memory, for a large picture that is only ever read.
struct IndexedImage {
    std::vector<std::uint8_t> indices;        // width * height, row-major
    std::array<std::uint32_t, 256> palette{};  // in frame format
    std::size_t reached = 0;                  // pixels the data reached; the rest are index 0

    // Pixel i in frame format, as decodePcx gives it.
    std::uint32_t colour(std::size_t i) const { return i < reached ? palette[indices[i]] : 0; }
};

// The same decoding, to palette indices.
IndexedImage decodePcxIndices(const std::uint8_t* data, int size);

inline IndexedImage decodePcxIndices(std::span<const std::uint8_t> file)
{
    return decodePcxIndices(file.data(), static_cast<int>(file.size()));
}

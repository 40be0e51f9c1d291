// Writes 8-bit, single-plane PCX files: run-length encoded rows, the marker
// 12 and a 256-colour palette at the end, the kind decodePcx reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/pcx_format.h"

namespace pcx {

// `indices` holds width * height palette indices, row-major; `palette` holds
// 256 entries of red, green, blue, 0-255 each. Rows are encoded one by one
// and no run crosses a row end. Every index from 192 up is written as a run
// (of one, if need be), so a code byte is never taken for a pixel. The
// width is stored as the bytes per line as it is: even widths, as all the
// show's are, make files that any PCX reader accepts.
std::vector<std::uint8_t> encode(int width, int height, std::span<const std::uint8_t> indices,
                                 std::span<const std::uint8_t, paletteSize> palette);

}  // namespace pcx

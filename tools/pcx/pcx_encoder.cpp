/*
 * Builds the file in a single byte vector: a zero-filled header whose fields are patched in by
 * offset, then the encoded rows, then the marker and palette. Header bytes that encode does not
 * set stay zero.
 */
#include "pcx/pcx_encoder.h"

#include <algorithm>
#include <cstddef>

namespace pcx {

namespace {

// Low byte first, whatever the host's byte order: 319 is stored as 63, 1.
void writeWord(std::vector<std::uint8_t>& bytes, int offset, int value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

// Greedy: each pass takes the longest run of equal pixels that starts at x, up to longestRun, so a
// longer stretch becomes several pairs. Five pixels of 7 give runCode + 5, then 7.
void encodeRow(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out)
{
    std::size_t x = 0;
    while (x < row.size()) {
        const std::uint8_t index = row[x];
        std::size_t length = 1;
        while (x + length < row.size() && length < longestRun && row[x + length] == index)
            ++length;
        if (length == 1 && index < runCode) {
            out.push_back(index);
        } else {
            out.push_back(static_cast<std::uint8_t>(runCode + length));
            out.push_back(index);
        }
        x += length;
    }
}

}  // namespace

std::vector<std::uint8_t> encode(int width, int height, std::span<const std::uint8_t> indices,
                                 std::span<const std::uint8_t, paletteSize> palette)
{
    std::vector<std::uint8_t> out(headerSize, 0);
    out[manufacturerOffset] = manufacturer;
    out[versionOffset] = version;
    out[encodingOffset] = runLengthEncoding;
    out[bitsPerPixelOffset] = bitsPerPixel;
    writeWord(out, xminOffset, 0);
    writeWord(out, yminOffset, 0);
    // The corners are inclusive, hence the minus one: a width of 320 is stored as 319.
    writeWord(out, xmaxOffset, width - 1);
    writeWord(out, ymaxOffset, height - 1);
    writeWord(out, horizontalDpiOffset, 72);
    writeWord(out, verticalDpiOffset, 72);
    out[planesOffset] = planes;
    writeWord(out, bytesPerLineOffset, width);
    writeWord(out, paletteTypeOffset, colourPalette);

    const auto rowLength = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        encodeRow(indices.subspan(static_cast<std::size_t>(y) * rowLength, rowLength), out);

    out.push_back(paletteMarker);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

}  // namespace pcx

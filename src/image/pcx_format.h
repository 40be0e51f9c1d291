// The layout of the PCX files the show is built with: 8 bits per pixel, one
// plane, run-length encoded, a 256-colour palette after the pixel data.
// The decoder and the encoder that makes the built-in pictures share it.
#pragma once

#include <cstdint>

namespace pcx {

// The 128-byte header; all words are little-endian.
constexpr int headerSize = 128;
constexpr int manufacturerOffset = 0;  // byte
constexpr int versionOffset = 1;       // byte
constexpr int encodingOffset = 2;      // byte
constexpr int bitsPerPixelOffset = 3;  // byte
constexpr int xminOffset = 4;          // word
constexpr int yminOffset = 6;          // word
constexpr int xmaxOffset = 8;          // word; width = xmax + 1
constexpr int ymaxOffset = 10;         // word; height = ymax + 1
constexpr int horizontalDpiOffset = 12;
constexpr int verticalDpiOffset = 14;
constexpr int planesOffset = 65;        // byte
constexpr int bytesPerLineOffset = 66;  // word
constexpr int paletteTypeOffset = 68;   // word

constexpr std::uint8_t manufacturer = 10;
constexpr std::uint8_t version = 5;
constexpr std::uint8_t runLengthEncoding = 1;
constexpr std::uint8_t bitsPerPixel = 8;
constexpr std::uint8_t planes = 1;
constexpr std::uint16_t colourPalette = 1;

// Code bytes above runCode are runs of (code - runCode) copies of the byte
// that follows; the rest are literal pixels.
constexpr int runCode = 192;
constexpr int longestRun = 63;

// After the pixel data: the marker, then 256 entries of red, green, blue.
constexpr std::uint8_t paletteMarker = 12;
constexpr int paletteColours = 256;
constexpr int paletteSize = 3 * paletteColours;

constexpr int readWord(const std::uint8_t* bytes, int offset)
{
    return bytes[offset] | bytes[offset + 1] << 8;
}

}  // namespace pcx

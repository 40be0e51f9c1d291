// The layout of FLI and FLC animations: a 128-byte file header, then frames
// of chunks, all little-endian. The decoder and the tests' writer share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flic {

constexpr std::size_t fileHeaderSize = 128;
constexpr std::size_t frameHeaderSize = 16;
constexpr std::size_t chunkHeaderSize = 6;

constexpr std::uint16_t fliType = 0xAF11;  // 320x200, palette components 0-63
constexpr std::uint16_t flcType = 0xAF12;
constexpr std::uint16_t frameMagic = 0xF1FA;

enum ChunkType : int {
    colour256 = 4,
    deltaFlc = 7,
    colour64 = 11,
    deltaFli = 12,
    black = 13,
    byteRun = 15,
    fliCopy = 16,
};

}  // namespace flic

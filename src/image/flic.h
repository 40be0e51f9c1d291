// Plays FLI/FLC animations: reads one whole animation, then decodes one
// frame per call into a canvas of palette indices and a palette of 0-63
// components, wrapping to the first frame after the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class FlicAnimation {
public:
    // Reads the animation stored at byte `offset` of the file at `path` (0
    // for a file of its own). A file that cannot be read, a header cut
    // short, or a width, height or frame count below 1 leave an empty
    // animation: no canvas, every count 0; advancing it does nothing.
    FlicAnimation(const char* path, long offset);
    // The same from an animation already in memory, header first.
    explicit FlicAnimation(std::span<const std::uint8_t> animation);

    // Decodes the frame at framePos and steps to the next; after the last
    // frame it starts again at the first (the closing ring frame of the
    // file is never played). Afterwards canvas, palette and paletteChanged
    // describe the new picture.
    void advanceFrame();

    // Decodes the chunks of the frame at framePos and returns where the
    // next frame begins, without moving framePos.
    std::size_t decodeFrame();

    std::vector<std::uint8_t> canvas;   // width * height palette indices, row-major
    std::vector<std::uint8_t> palette;  // 256 colours of red, green, blue, 0-63 each
    int paletteChanged = 0;             // set by every palette chunk; its user clears it
    int width = 0;
    int height = 0;
    int frameIndex = 0;  // frames decoded since construction or the last wrap
    int frameCount = 0;
    int looped = 0;      // 1 from the first wrap on
    std::size_t framePos = 0;    // offset in fileData of the frame the next call decodes
    std::size_t firstFrame = 0;  // offset in fileData of the first frame
    std::vector<std::uint8_t> fileData;  // the animation after its 128-byte header

private:
    void setUp(std::span<const std::uint8_t> header);
    std::optional<std::size_t> decodeChunk(std::size_t position);
};

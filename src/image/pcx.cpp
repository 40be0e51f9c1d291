#include "image/pcx.h"

#include <algorithm>
#include <cstddef>

#include "image/pcx_format.h"

std::array<std::uint32_t, 256> paletteScratch;

namespace {

// The palette is wherever the last 768 bytes are; the marker before it is
// not looked at. Entries whose bytes would lie before the data are black.
void loadPalette(const std::uint8_t* data, int size)
{
    for (int i = 0; i < pcx::paletteColours; ++i) {
        const int offset = size - pcx::paletteSize + 3 * i;
        if (offset < 0) {
            paletteScratch[i] = 0;
            continue;
        }
        paletteScratch[i] = static_cast<std::uint32_t>(data[offset]) |
                            static_cast<std::uint32_t>(data[offset + 1]) << 8 |
                            static_cast<std::uint32_t>(data[offset + 2]) << 16;
    }
}

}  // namespace

IndexedImage decodePcxIndices(const std::uint8_t* data, int size)
{
    IndexedImage image;
    // Without xmax and ymax there is no picture to size.
    if (size < pcx::ymaxOffset + 2)
        return image;
    const std::size_t width = static_cast<std::size_t>(pcx::readWord(data, pcx::xmaxOffset)) + 1;
    const std::size_t height = static_cast<std::size_t>(pcx::readWord(data, pcx::ymaxOffset)) + 1;
    const std::size_t count = width * height;
    image.indices.resize(count);

    loadPalette(data, size);
    image.palette = paletteScratch;

    // Runs and literals flow straight across row ends. A code of exactly 192
    // is a literal, not an empty run: an encoder writes any index from 192
    // up as a run of one, so 192 never stands as a run code in a real file.
    // The data is only trusted as far as `size`.
    const std::size_t end = static_cast<std::size_t>(size);
    std::size_t position = pcx::headerSize;
    std::size_t written = 0;
    std::uint8_t* pixels = image.indices.data();
    while (written < count && position < end) {
        const std::uint8_t code = data[position++];
        if (code <= pcx::runCode) {
            pixels[written++] = code;
            continue;
        }
        if (position == end)
            break;
        const std::uint8_t index = data[position++];
        // A run longer than the pixels left ends the picture at its last pixel.
        const std::size_t runEnd = std::min(count, written + (code - pcx::runCode));
        std::fill(pixels + written, pixels + runEnd, index);
        written = runEnd;
    }
    image.reached = written;
    return image;
}

Image decodePcx(const std::uint8_t* data, int size)
{
    const IndexedImage indexed = decodePcxIndices(data, size);
    Image pixels(indexed.indices.size());
    for (std::size_t i = 0; i < indexed.reached; ++i)
        pixels[i] = indexed.palette[indexed.indices[i]];
    return pixels;
}

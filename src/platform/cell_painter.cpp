#include "platform/cell_painter.h"

#include <cstring>

#include "text/code_page.h"

namespace {

struct Rgb24 {
    static constexpr int bytes = 3;
    static void store(std::uint8_t* out, const ConsoleRgb& colour)
    {
        out[0] = colour.red;
        out[1] = colour.green;
        out[2] = colour.blue;
    }
};

struct Xrgb32 {
    static constexpr int bytes = 4;
    static void store(std::uint8_t* out, const ConsoleRgb& colour)
    {
        const std::uint32_t word = 0xff000000u | std::uint32_t{colour.red} << 16 |
                                   std::uint32_t{colour.green} << 8 | colour.blue;
        std::memcpy(out, &word, sizeof word);
    }
};

template <typename Layout>
void paint(std::uint16_t cell, std::uint8_t* topLeft, std::ptrdiff_t pitch)
{
    const std::uint8_t* glyph = &fontGlyphs[(cell & 0xff) * glyphHeight];
    const ConsoleRgb ink = consoleRgb[(cell >> 8) & 0x0f];
    const ConsoleRgb paper = consoleRgb[(cell >> 12) & 0x0f];
    for (int y = 0; y < glyphHeight; ++y) {
        std::uint8_t* out = topLeft + y * pitch;
        for (int x = 0; x < glyphWidth; ++x, out += Layout::bytes)
            Layout::store(out, (glyph[y] >> x & 1) != 0 ? ink : paper);
    }
}

}  // namespace

void paintCell(std::uint16_t cell, std::uint8_t* topLeft, std::ptrdiff_t pitch, PixelLayout layout)
{
    if (layout == PixelLayout::rgb24)
        paint<Rgb24>(cell, topLeft, pitch);
    else
        paint<Xrgb32>(cell, topLeft, pitch);
}

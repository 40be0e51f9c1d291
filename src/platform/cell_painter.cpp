/*
 * Draws one text cell as a block of pixels. paintCell chooses the pixel layout once per cell, and
 * paint is compiled separately for each, so its inner loop never tests the layout.
 */
#include "platform/cell_painter.h"

#include <cstring>

#include "text/code_page.h"

namespace {

struct Rgb24 {
    using Pixel = ConsoleRgb;
    static constexpr int bytes = 3;
    static Pixel pack(const ConsoleRgb& colour) { return colour; }
    static void store(std::uint8_t* out, const Pixel& colour)
    {
        out[0] = colour.red;
        out[1] = colour.green;
        out[2] = colour.blue;
    }
};

struct Xrgb32 {
    using Pixel = std::uint32_t;
    static constexpr int bytes = 4;
    static Pixel pack(const ConsoleRgb& colour)
    {
        return 0xff000000u | std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
    }
    // memcpy lets the word land at an address not aligned for 32 bits.
    static void store(std::uint8_t* out, Pixel word) { std::memcpy(out, &word, sizeof word); }
};

template <typename Layout>
void paint(std::uint16_t cell, std::uint8_t* topLeft, std::ptrdiff_t pitch)
{
    // Each glyph takes glyphHeight bytes, one per row. Cell 0x1f41 draws glyph 0x41 with ink 15 on
    // paper 1.
    const std::uint8_t* glyph = &fontGlyphs[(cell & 0xff) * glyphHeight];
    // Both colours in the layout's own form once, not once a pixel.
    const typename Layout::Pixel ink = Layout::pack(consoleRgb[(cell >> 8) & 0x0f]);
    const typename Layout::Pixel paper = Layout::pack(consoleRgb[(cell >> 12) & 0x0f]);
    for (int y = 0; y < glyphHeight; ++y) {
        std::uint8_t* out = topLeft + y * pitch;
        // Bit 0 is the leftmost pixel: a row byte of 0x03 inks the two leftmost.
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

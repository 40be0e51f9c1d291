/*
 * Turns console cells into pixels by looking up a glyph and two palette colours and choosing one
 * of them for each bit of the glyph. Packed pictures go through one template, given a layout type
 * that fixes the bytes of a pixel; the grid painter calls it for the cells that changed since the
 * caller's last pass. Planar pictures take a separate path that blends eight one-byte samples at a
 * time through a mask table built beforehand.
 */
#include "platform/surfaces/cell_painter.h"

#include <algorithm>
#include <array>
#include <bit>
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
    // Copied bytewise because `out` is a plain byte pointer with no promise of 32-bit alignment.
    static void store(std::uint8_t* out, Pixel word) { std::memcpy(out, &word, sizeof word); }
};

struct Rgba32 {
    using Pixel = std::uint32_t;
    static constexpr int bytes = 4;
    static Pixel pack(const ConsoleRgb& colour)
    {
        // Laid out in memory order first, so the stored bytes run red, green, blue, 255 whatever
        // the machine's byte order.
        const std::uint8_t ordered[bytes] = {colour.red, colour.green, colour.blue, 0xff};
        Pixel word;
        std::memcpy(&word, ordered, sizeof word);
        return word;
    }
    static void store(std::uint8_t* out, Pixel word) { std::memcpy(out, &word, sizeof word); }
};

template <typename Layout>
void paint(std::uint16_t cell, std::uint8_t* topLeft, std::ptrdiff_t pitch)
{
    // For cell 0x1741 the glyph starts at byte 0x41 * 12 = 780, the ink is colour 7 and the paper
    // colour 1.
    const std::uint8_t* glyph = &fontGlyphs[(cell & 0xff) * glyphHeight];
    // Both colours in the layout's own form once, not once a pixel.
    const typename Layout::Pixel ink = Layout::pack(consoleRgb[(cell >> 8) & 0x0f]);
    const typename Layout::Pixel paper = Layout::pack(consoleRgb[(cell >> 12) & 0x0f]);
    for (int y = 0; y < glyphHeight; ++y) {
        std::uint8_t* out = topLeft + y * pitch;
        // Bit 0 is the leftmost pixel: a glyph row of 0x05 inks pixels 0 and 2.
        for (int x = 0; x < glyphWidth; ++x, out += Layout::bytes)
            Layout::store(out, (glyph[y] >> x & 1) != 0 ? ink : paper);
    }
}

}  // namespace

void paintCell(std::uint16_t cell, std::uint8_t* topLeft, std::ptrdiff_t pitch, PixelLayout layout)
{
    // The layout is chosen once per cell, which keeps the pixel loops free of that test.
    switch (layout) {
    case PixelLayout::rgb24:
        paint<Rgb24>(cell, topLeft, pitch);
        return;
    case PixelLayout::xrgb32:
        paint<Xrgb32>(cell, topLeft, pitch);
        return;
    case PixelLayout::rgba32:
        paint<Rgba32>(cell, topLeft, pitch);
        return;
    }
}

// `shown` must describe what `picture` already holds, since a cell equal to its entry is skipped;
// for a new or overwritten picture, pass `whole`.
CellRows paintChangedCells(const CellGrid& cells, CellGrid& shown, bool whole, std::uint8_t* picture,
                           std::ptrdiff_t pitch, PixelLayout layout)
{
    // Must agree with the `bytes` of the layout types above, or cells land in the wrong columns.
    const int bytes = layout == PixelLayout::rgb24 ? 3 : 4;
    CellRows rows;
    for (int row = 0; row < frameRows; ++row)
        for (int column = 0; column < frameColumns; ++column) {
            const int at = row * frameColumns + column;
            if (!whole && cells[at] == shown[at])
                continue;
            shown[at] = cells[at];
            paintCell(cells[at], picture + row * glyphHeight * pitch + column * glyphWidth * bytes, pitch, layout);
            // Rows are visited in ascending order, so the latest painted is the last; changes in
            // rows 4 and 9 alone return 4 to 9.
            rows.first = std::min(rows.first, row);
            rows.last = row;
        }
    return rows;
}

namespace {

// For every glyph row, its eight pixels as byte masks: pixel x is byte x of
// the little-endian word, 0xff where the glyph has ink.
const std::array<std::uint64_t, 256> inkMasks = [] {
    // Bits 0x05 give the mask 0x0000000000ff00ff.
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < masks.size(); ++bits)
        for (unsigned x = 0; x < 8; ++x)
            if ((bits >> x & 1) != 0)
                masks[bits] |= std::uint64_t{0xff} << (8 * x);
    return masks;
}();

}  // namespace

void paintCellPlanes(std::uint16_t cell, std::uint8_t* const topLeft[3], const int pitch[3],
                     const PlaneColours& colours)
{
    static_assert(glyphWidth == 8, "a glyph row is one byte of eight pixels");
    static_assert(std::endian::native == std::endian::little, "pixel x is byte x of a row's word");
    const std::uint8_t* glyph = &fontGlyphs[(cell & 0xff) * glyphHeight];
    const auto& ink = colours[(cell >> 8) & 0x0f];
    const auto& paper = colours[(cell >> 12) & 0x0f];
    for (int plane = 0; plane < 3; ++plane) {
        // Eight copies of each colour's sample, to blend a whole row at once.
        const std::uint64_t inkRow = ink[plane] * std::uint64_t{0x0101010101010101};
        const std::uint64_t paperRow = paper[plane] * std::uint64_t{0x0101010101010101};
        for (int y = 0; y < glyphHeight; ++y) {
            const std::uint64_t mask = inkMasks[glyph[y]];
            // With that mask, ink 0x80 and paper 0x10 blend to 0x1010101010801080, whose lowest
            // byte is stored first, as the leftmost pixel.
            const std::uint64_t row = (inkRow & mask) | (paperRow & ~mask);
            std::memcpy(topLeft[plane] + y * pitch[plane], &row, sizeof row);
        }
    }
}

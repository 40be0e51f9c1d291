#include "text/glyph_converter.h"

#include <array>
#include <bit>
#include <cstdlib>

#include "text/block_walk.h"
#include "text/font_glyphs.h"

namespace {

constexpr std::uint16_t greyOnBlack = 0x0700;

// A quadrant is 4 pixels wide and 6 rows high.
constexpr int quadrantRows = glyphHeight / 2;
constexpr int quadrantPixels = 4 * quadrantRows;

// The green channel's top four bits.
std::uint32_t levelOf(std::uint32_t pixel)
{
    return (pixel >> 12) & 0xf;
}

// The same level in all four quadrants.
std::uint32_t uniformIndex(std::uint32_t level)
{
    return level * 0x1111;
}

// Ink of one quadrant of character c, 0 (none) to 16 (all 24 pixels). Index
// levels only reach 15, so a solid quadrant stays one step above the
// brightest pixel rather than being scaled to meet it.
int quadrantLevel(int c, int firstRow, std::uint8_t columnMask)
{
    int ink = 0;
    for (int row = firstRow; row < firstRow + quadrantRows; ++row)
        ink += std::popcount(static_cast<unsigned>(fontGlyphs[c * glyphHeight + row] & columnMask));
    return ink * 16 / quadrantPixels;
}

}  // namespace

std::uint16_t GlyphConverter::cellFor(int /*red*/, int green, int /*blue*/) const
{
    return table[uniformIndex(static_cast<std::uint32_t>(green) >> 4)];
}

void GlyphConverter::buildTable(int flags)
{
    const int first = (flags & 3) != 0 ? 32 : 0;
    const int last = (flags & 2) != 0 ? 126 : 255;

    // Top-left, top-right, bottom-left, bottom-right; bit 0 of a row byte is
    // the leftmost pixel.
    std::array<std::array<int, 4>, 256> quadrantLevels{};
    table.reset();
    table.reset(new std::uint16_t[tableCells]);

    for (int c = first; c <= last; ++c)
        quadrantLevels[c] = {quadrantLevel(c, 0, 0x0f), quadrantLevel(c, 0, 0xf0),
                             quadrantLevel(c, quadrantRows, 0x0f),
                             quadrantLevel(c, quadrantRows, 0xf0)};

    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            for (int c = 0; c < 16; ++c)
                for (int d = 0; d < 16; ++d) {
                    // Strictly less: among equally near glyphs the lowest code wins.
                    int best = 0xffff;
                    int chosen = 0;
                    for (int ch = first; ch <= last; ++ch) {
                        const std::array<int, 4>& q = quadrantLevels[ch];
                        const int distance = std::abs(q[0] - a) + std::abs(q[1] - b) +
                                             std::abs(q[2] - c) + std::abs(q[3] - d);
                        if (distance < best) {
                            best = distance;
                            chosen = ch;
                        }
                    }
                    table[a * 4096 + b * 256 + c * 16 + d] =
                        static_cast<std::uint16_t>(greyOnBlack + chosen);
                }
}

void GlyphConverter::convert1x1(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                                int destColumn, int destRow, std::uint16_t* cells) const
{
    convertBlocks<1>(frame, rect, stride, destColumn, destRow, cells, table.get(),
                     [](const std::uint32_t* p, int) { return uniformIndex(levelOf(p[0])); });
}

// Each pixel of the block is one quadrant.
void GlyphConverter::convert2x2(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                                int destColumn, int destRow, std::uint16_t* cells) const
{
    convertBlocks<2>(frame, rect, stride, destColumn, destRow, cells, table.get(),
                     [](const std::uint32_t* p, int rowStep) {
                         return (levelOf(p[0]) << 12) | (levelOf(p[1]) << 8) |
                                (levelOf(p[rowStep]) << 4) | levelOf(p[rowStep + 1]);
                     });
}

// Each 2x2 sub-block is one quadrant, at the floor of its mean green >> 4:
// the sum of its four greens divided by 64.
void GlyphConverter::convert4x4(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                                int destColumn, int destRow, std::uint16_t* cells) const
{
    convertBlocks<4>(frame, rect, stride, destColumn, destRow, cells, table.get(),
                     [](const std::uint32_t* p, int rowStep) {
                         const auto subBlockLevel = [p, rowStep](int x, int y) {
                             const std::uint32_t* q = p + y * rowStep + x;
                             const std::uint32_t greens =
                                 ((q[0] >> 8) & 0xff) + ((q[1] >> 8) & 0xff) +
                                 ((q[rowStep] >> 8) & 0xff) + ((q[rowStep + 1] >> 8) & 0xff);
                             return greens / 64;
                         };
                         return (subBlockLevel(0, 0) << 12) | (subBlockLevel(2, 0) << 8) |
                                (subBlockLevel(0, 2) << 4) | subBlockLevel(2, 2);
                     });
}

std::span<const std::uint16_t> GlyphConverter::lookupTable() const
{
    if (!table)
        return {};
    return {table.get(), static_cast<std::size_t>(tableCells)};
}

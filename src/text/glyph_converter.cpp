#include "text/glyph_converter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

// A cell holds the character whose four quadrant levels are nearest the
// index's, by the sum of the four absolute differences; among equally near
// characters the lowest code wins. The build ranks each candidate by one
// key, distance * 256 + code: the smallest key is the nearest character and
// the lowest code among equals, and its low byte is that character. Keys
// stay below 65 * 256, so eight fit a 16-bit-lane vector register and the
// nearest of all candidates is one vector minimum. The distance is a term
// per quadrant: each quadrant's loop adds its own term to the keys the outer
// loops have summed.
using Key = std::int16_t;

// The candidates are padded to whole vectors with a key above every
// character's, to which no term is added.
constexpr int keysPerVector = 8;
constexpr Key paddingKey = INT16_MAX;
static_assert(64 * 256 + 255 < paddingKey);

struct CandidateKeys {
    alignas(16) std::array<Key, 256> of;
};

// Fills all tableCells cells from characters first to last.
void buildGlyphTable(int first, int last, std::uint16_t* cells)
{
    const int count = last - first + 1;
    const int padded = (count + keysPerVector - 1) / keysPerVector * keysPerVector;

    // terms[quadrant][level]: each candidate's distance term for that
    // quadrant at that level, in key units. Padding has none.
    std::array<std::array<CandidateKeys, 16>, 4> terms{};
    CandidateKeys codes;
    codes.of.fill(paddingKey);
    for (int i = 0; i < count; ++i) {
        const int character = first + i;
        codes.of[i] = static_cast<Key>(character);
        // Top-left, top-right, bottom-left, bottom-right; bit 0 of a row
        // byte is the leftmost pixel.
        const int ink[4] = {quadrantLevel(character, 0, 0x0f), quadrantLevel(character, 0, 0xf0),
                            quadrantLevel(character, quadrantRows, 0x0f),
                            quadrantLevel(character, quadrantRows, 0xf0)};
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            for (int level = 0; level < 16; ++level)
                terms[quadrant][level].of[i] =
                    static_cast<Key>(std::abs(ink[quadrant] - level) * 256);
    }

    // a, b, c and d are the index's top-left, top-right, bottom-left and
    // bottom-right levels.
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b) {
            CandidateKeys ab;
            for (int i = 0; i < padded; ++i)
                ab.of[i] = static_cast<Key>(codes.of[i] + terms[0][a].of[i] + terms[1][b].of[i]);
            for (int c = 0; c < 16; ++c) {
                CandidateKeys abc;
                for (int i = 0; i < padded; ++i)
                    abc.of[i] = static_cast<Key>(ab.of[i] + terms[2][c].of[i]);
                for (int d = 0; d < 16; ++d) {
                    Key nearest = INT16_MAX;
                    for (int i = 0; i < padded; ++i)
                        nearest =
                            std::min(nearest, static_cast<Key>(abc.of[i] + terms[3][d].of[i]));
                    *cells++ = static_cast<std::uint16_t>(greyOnBlack + (nearest & 0xff));
                }
            }
        }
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

    table.reset();
    table.reset(new std::uint16_t[tableCells]);
    buildGlyphTable(first, last, table.get());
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

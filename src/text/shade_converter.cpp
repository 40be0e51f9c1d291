#include "text/shade_converter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "text/block_walk.h"

namespace {

struct ShadeColour {
    int red;
    int green;
    int blue;
};

// The console colours in attribute order on the 0-63 DAC scale. Dark grey
// (8) is pushed far outside the cube, so that neither it nor any mix with it
// is ever nearest: cells are drawn from the other fifteen colours only.
constexpr std::array<ShadeColour, 16> shadePalette = {{
    {0, 0, 0},          // black
    {0, 0, 42},         // blue
    {0, 42, 0},         // green
    {0, 42, 42},        // cyan
    {42, 0, 0},         // red
    {42, 0, 42},        // magenta
    {42, 21, 0},        // brown
    {42, 42, 42},       // light grey
    {9999, 9999, 9999}, // dark grey, never chosen
    {21, 21, 63},       // light blue
    {21, 63, 21},       // light green
    {21, 63, 63},       // light cyan
    {63, 21, 21},       // light red
    {63, 21, 63},       // light magenta
    {63, 63, 21},       // yellow
    {63, 63, 63},       // white
}};

constexpr int lightShade = 176;
constexpr int mediumShade = 177;
constexpr int darkShade = 178;
constexpr int fullBlock = 219;

// The mixes tried with the nearest solid colour s, in the order they are
// tried: for each j from 0 to 15, half j and half s, three quarters j, then
// three quarters s. Each term is truncated on its own.
enum BlendKind { halfAndHalf, mostlyJ, mostlyS };
constexpr int blendsPerSolid = 16 * 3;

constexpr int mix(int j, int s, int kind)
{
    switch (kind) {
    case halfAndHalf:
        return (j + s) / 2;
    case mostlyJ:
        return (3 * j) / 4 + s / 4;
    default:
        return j / 4 + (3 * s) / 4;
    }
}

// Channels kept apart so that the 48 distances of a sample vectorise.
struct BlendColours {
    std::array<int, blendsPerSolid> red;
    std::array<int, blendsPerSolid> green;
    std::array<int, blendsPerSolid> blue;
};

constexpr std::array<BlendColours, 16> blendsWith = [] {
    std::array<BlendColours, 16> blends{};
    for (int s = 0; s < 16; ++s)
        for (int j = 0; j < 16; ++j)
            for (int kind = halfAndHalf; kind <= mostlyS; ++kind) {
                const int k = j * 3 + kind;
                blends[s].red[k] = mix(shadePalette[j].red, shadePalette[s].red, kind);
                blends[s].green[k] = mix(shadePalette[j].green, shadePalette[s].green, kind);
                blends[s].blue[k] = mix(shadePalette[j].blue, shadePalette[s].blue, kind);
            }
    return blends;
}();

// At most 3 * 9999^2, well inside a signed 32-bit int.
int distance(int red, int green, int blue, int r, int g, int b)
{
    return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
}

constexpr int noBlend = -1;

// The cell of nearest solid colour s and winning blend k of blendsWith[s], or
// of s alone when no blend is nearer (k == noBlend).
constexpr std::uint16_t shadeCell(int s, int k)
{
    int character = fullBlock;
    int foreground = s;
    int background = 0;
    if (k != noBlend) {
        const int j = k / 3;
        const int kind = k % 3;
        foreground = j > s ? j : s;
        background = j > s ? s : j;
        // The shade gives the foreground its share of the mix: dark when the
        // higher index weighs three quarters, light when it weighs one.
        if (kind == halfAndHalf)
            character = mediumShade;
        else if (kind == mostlyJ)
            character = j > s ? darkShade : lightShade;
        else
            character = s > j ? darkShade : lightShade;
    }

    const int attribute = foreground + 16 * background;
    return static_cast<std::uint16_t>(attribute * 256 + character);
}

// The table build reaches cellFor's cells by a shorter road:
// - A distance is one term per channel. The red and green terms of every
//   candidate are summed once per red and green pair, and its 64 blues each
//   add only their blue term.
// - Black is never farther than 3 * 63^2 = 11907, so nothing farther can
//   win. Terms and sums are capped at farAway, which leaves every distance
//   that can win exact, every other one losing, and all of them in 16 bits:
//   eight to a vector register.
// - The nearest solid colour is found for all 64 blues at once, colour by
//   colour, a blue taking a colour only when it is strictly nearer, as in
//   cellFor's scan.
// - The nearest blend is the smallest of the 48 distances, then the first
//   index holding it: the same answer as a scan that keeps the earlier of
//   equals, from two loops the compiler turns into vector minimums.
using Distance = std::int16_t;
constexpr int farAway = 12000;
static_assert(3 * 63 * 63 < farAway && 2 * farAway <= INT16_MAX);

// The candidates of one colour: the 16 solid colours, then the blends of
// each solid colour in turn.
constexpr int candidateCount = 16 + 16 * blendsPerSolid;

constexpr int firstBlendOf(int s)
{
    return 16 + s * blendsPerSolid;
}

struct CandidateColours {
    std::array<int, candidateCount> red;
    std::array<int, candidateCount> green;
    std::array<int, candidateCount> blue;
};

constexpr CandidateColours candidates = [] {
    CandidateColours all{};
    for (int i = 0; i < 16; ++i) {
        all.red[i] = shadePalette[i].red;
        all.green[i] = shadePalette[i].green;
        all.blue[i] = shadePalette[i].blue;
    }
    for (int s = 0; s < 16; ++s)
        for (int k = 0; k < blendsPerSolid; ++k) {
            all.red[firstBlendOf(s) + k] = blendsWith[s].red[k];
            all.green[firstBlendOf(s) + k] = blendsWith[s].green[k];
            all.blue[firstBlendOf(s) + k] = blendsWith[s].blue[k];
        }
    return all;
}();

constexpr std::array<std::uint16_t, candidateCount> candidateCells = [] {
    std::array<std::uint16_t, candidateCount> cells{};
    for (int s = 0; s < 16; ++s) {
        cells[s] = shadeCell(s, noBlend);
        for (int k = 0; k < blendsPerSolid; ++k)
            cells[firstBlendOf(s) + k] = shadeCell(s, k);
    }
    return cells;
}();

struct alignas(16) CandidateDistances {
    std::array<Distance, candidateCount> of;
};

// The squared difference between channel value v and every candidate's
// channel, capped.
CandidateDistances channelTerms(int v, const std::array<int, candidateCount>& channel)
{
    CandidateDistances terms;
    for (int k = 0; k < candidateCount; ++k)
        terms.of[k] = static_cast<Distance>(std::min((v - channel[k]) * (v - channel[k]), farAway));
    return terms;
}

// The index of the first smallest of n distances; nearest receives it.
template <int n>
int firstNearest(const Distance* distances, Distance& nearest)
{
    Distance smallest = INT16_MAX;
    for (int k = 0; k < n; ++k)
        smallest = std::min(smallest, distances[k]);
    Distance first = n;
    for (int k = 0; k < n; ++k)
        first = std::min(first, static_cast<Distance>(distances[k] == smallest ? k : n));
    nearest = smallest;
    return first;
}

// Fills all tableCells cells, in table order.
void buildShadeTable(std::uint16_t* cells)
{
    // Green and blue terms of every value, red ones a row at a time.
    struct Terms {
        std::array<CandidateDistances, 64> green;
        std::array<CandidateDistances, 64> blue;
        // The solid colours' blue terms again, blue by blue for each.
        std::array<std::array<Distance, 64>, 16> solidBlue;
    };
    const auto terms = std::make_unique<Terms>();
    for (int v = 0; v < 64; ++v) {
        terms->green[v] = channelTerms(v, candidates.green);
        terms->blue[v] = channelTerms(v, candidates.blue);
        for (int i = 0; i < 16; ++i)
            terms->solidBlue[i][v] = terms->blue[v].of[i];
    }

    for (int r = 0; r < 64; ++r) {
        const CandidateDistances red = channelTerms(r, candidates.red);
        for (int g = 0; g < 64; ++g) {
            CandidateDistances redGreen;
            for (int k = 0; k < candidateCount; ++k)
                redGreen.of[k] =
                    std::min(static_cast<Distance>(red.of[k] + terms->green[g].of[k]),
                             static_cast<Distance>(farAway));

            // The nearest solid colour of all 64 blues at once.
            alignas(16) std::array<Distance, 64> nearestSolid;
            alignas(16) std::array<Distance, 64> solid;
            nearestSolid.fill(INT16_MAX);
            solid.fill(0);
            for (int i = 0; i < 16; ++i)
                for (int b = 0; b < 64; ++b) {
                    const Distance d =
                        static_cast<Distance>(redGreen.of[i] + terms->solidBlue[i][b]);
                    const bool nearer = d < nearestSolid[b];
                    solid[b] = nearer ? static_cast<Distance>(i) : solid[b];
                    nearestSolid[b] = nearer ? d : nearestSolid[b];
                }

            for (int b = 0; b < 64; ++b) {
                const CandidateDistances& blue = terms->blue[b];
                const int first = firstBlendOf(solid[b]);
                alignas(16) Distance blends[blendsPerSolid];
                for (int k = 0; k < blendsPerSolid; ++k)
                    blends[k] = static_cast<Distance>(redGreen.of[first + k] + blue.of[first + k]);
                Distance nearestBlend = 0;
                const int k = firstNearest<blendsPerSolid>(blends, nearestBlend);

                // Only a strictly nearer blend replaces the solid colour.
                *cells++ = candidateCells[nearestBlend < nearestSolid[b] ? first + k : solid[b]];
            }
        }
    }
}

// Red in index bits 12-17, green in 6-11, blue in 0-5: the top six bits of
// each 8-bit channel; bits 24-31 of the pixel fall out.
std::uint32_t colourIndex(std::uint32_t pixel)
{
    return ((pixel & 0x0000fc) << 10) | ((pixel & 0x00fc00) >> 4) | ((pixel & 0xfc0000) >> 18);
}

// The floor of each channel's mean over a square block, two channels per
// word: red and blue under 0x00ff00ff, green under 0x0000ff00. A channel's
// sum fits its field (10 bits for four pixels, 12 for sixteen) and red's
// field ends below bit 16 where blue's begins, so one shift and the same
// masks divide every channel at once.
template <int blockSize>
std::uint32_t blockMean(const std::uint32_t* p, int stride)
{
    constexpr int shift = blockSize == 2 ? 2 : 4;  // log2 of the pixel count
    std::uint32_t redBlue = 0;
    std::uint32_t green = 0;
    for (int y = 0; y < blockSize; ++y, p += stride)
        for (int x = 0; x < blockSize; ++x) {
            redBlue += p[x] & 0x00ff00ff;
            green += p[x] & 0x0000ff00;
        }
    return ((redBlue >> shift) & 0x00ff00ff) | ((green >> shift) & 0x0000ff00);
}

}  // namespace

std::uint16_t ShadeConverter::cellFor(int red, int green, int blue) const
{
    // One best distance runs through both passes, and only a strictly nearer
    // candidate wins, so ties keep the earlier choice.
    int best = INT_MAX;
    int s = 0;
    for (int i = 0; i < 16; ++i) {
        const ShadeColour& c = shadePalette[i];
        const int d = distance(red, green, blue, c.red, c.green, c.blue);
        if (d < best) {
            best = d;
            s = i;
        }
    }

    // Only mixes of the nearest solid colour with one other are tried. With
    // j == s the half-and-half mix is the solid colour itself and cannot win,
    // but the quarter mixes can: the separate truncations make them a shade
    // off (42 gives 31 + 10 = 41), which yields a light shade in one colour.
    const BlendColours& blends = blendsWith[s];
    int distances[blendsPerSolid];
    for (int k = 0; k < blendsPerSolid; ++k)
        distances[k] = distance(red, green, blue, blends.red[k], blends.green[k], blends.blue[k]);
    int winner = noBlend;
    for (int k = 0; k < blendsPerSolid; ++k)
        if (distances[k] < best) {
            best = distances[k];
            winner = k;
        }

    return shadeCell(s, winner);
}

void ShadeConverter::buildTable(int /*flags*/)
{
    table.reset();
    table.reset(new std::uint16_t[tableCells]);
    // The short road reaches this class's own cellFor cells. A converter
    // derived from it may answer otherwise, so it is asked colour by colour
    // through the virtual slot.
    if (typeid(*this) == typeid(ShadeConverter)) {
        buildShadeTable(table.get());
        return;
    }
    std::uint16_t* cell = table.get();
    for (int r = 0; r < 64; ++r)
        for (int g = 0; g < 64; ++g)
            for (int b = 0; b < 64; ++b)
                *cell++ = cellFor(r, g, b);
}

void ShadeConverter::convert1x1(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                                int destColumn, int destRow, std::uint16_t* cells) const
{
    convertBlocks<1>(frame, rect, stride, destColumn, destRow, cells, table.get(),
                     [](const std::uint32_t* p, int) { return colourIndex(p[0]); });
}

void ShadeConverter::convert2x2(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                                int destColumn, int destRow, std::uint16_t* cells) const
{
    convertBlocks<2>(frame, rect, stride, destColumn, destRow, cells, table.get(),
                     [](const std::uint32_t* p, int rowStep) {
                         return colourIndex(blockMean<2>(p, rowStep));
                     });
}

void ShadeConverter::convert4x4(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                                int destColumn, int destRow, std::uint16_t* cells) const
{
    convertBlocks<4>(frame, rect, stride, destColumn, destRow, cells, table.get(),
                     [](const std::uint32_t* p, int rowStep) {
                         return colourIndex(blockMean<4>(p, rowStep));
                     });
}

std::span<const std::uint16_t> ShadeConverter::lookupTable() const
{
    if (!table)
        return {};
    return {table.get(), static_cast<std::size_t>(tableCells)};
}

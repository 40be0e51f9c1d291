#include "platform/terminal/half_block_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "platform/terminal/terminal_moves.h"

namespace {

constexpr std::string_view beginUpdate = "\x1b[?2026h";
constexpr std::string_view endUpdate = "\x1b[?2026l";
// Erasing fills with the background colour set.
constexpr std::string_view clearToBlack = "\x1b[0;40m\x1b[2J";
// Hidden again every frame, in case something else showed it.
constexpr std::string_view hideCursor = "\x1b[?25l";

constexpr std::string_view upperHalf = "\u2580";
constexpr std::string_view lowerHalf = "\u2584";
constexpr std::string_view fullBlock = "\u2588";

// A colour a writing leaves to whatever the terminal holds.
constexpr int anyColour = -2;

// Per cell at most a cursor move "ESC[65535;65535H", both colours
// "ESC[38;2;255;255;255;48;2;255;255;255m" and a character of three bytes.
constexpr std::size_t maxCellBytes = 14 + 38 + 3;
constexpr std::size_t maxSurroundBytes = 1024;

// While the picture moves, a 24-bit colour within this many levels (of 255)
// in every channel of the one a cell should show is left as it is, and one
// the terminal holds is used for it: the colours of a moving picture ask
// for more bytes than any other part of it, and an error of 3 % in a frame
// that lasts 1/60 s cannot be seen. A picture that holds still is drawn
// exact at its next frame. Measured over the whole show at 80x25, this
// takes 37 % off the bytes.
constexpr int movingTolerance = 8;

// Gaps this long are always cheaper to step over than to print again.
constexpr int longestReprint = 4;

// The 256-colour palette's cube levels, and the grey ramp 232-255 (8 to 238).
constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

int red(std::uint32_t pixel) { return static_cast<int>(pixel & 255); }
int green(std::uint32_t pixel) { return static_cast<int>(pixel >> 8 & 255); }
int blue(std::uint32_t pixel) { return static_cast<int>(pixel >> 16 & 255); }

int nearestCubeStep(int value)
{
    int best = 0;
    for (int step = 1; step < 6; ++step)
        if (std::abs(cubeLevels[step] - value) < std::abs(cubeLevels[best] - value))
            best = step;
    return best;
}

int squaredDistance(int r, int g, int b, int r2, int g2, int b2)
{
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

bool differs(std::int32_t a, std::int32_t b, int tolerance)
{
    const auto x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
    return std::abs(red(x) - red(y)) > tolerance || std::abs(green(x) - green(y)) > tolerance ||
           std::abs(blue(x) - blue(y)) > tolerance;
}

}  // namespace

// A character and the colours it needs to show a cell.
struct HalfBlockEncoder::Writing {
    std::string_view glyph;
    int foreground;
    int background;
};

int HalfBlockEncoder::nearestPaletteColour(std::uint32_t pixel)
{
    const int r = red(pixel), g = green(pixel), b = blue(pixel);
    const int cr = nearestCubeStep(r), cg = nearestCubeStep(g), cb = nearestCubeStep(b);
    const int cubeDistance = squaredDistance(r, g, b, cubeLevels[cr], cubeLevels[cg], cubeLevels[cb]);
    // The grey nearest to the channels' mean: the one at or below it, or the next.
    auto greyDistanceOf = [&](int grey) {
        const int level = 8 + 10 * grey;
        return squaredDistance(r, g, b, level, level, level);
    };
    int grey = std::clamp((r + g + b - 24) / 30, 0, 23);
    if (grey < 23 && greyDistanceOf(grey + 1) < greyDistanceOf(grey))
        ++grey;
    const int greyDistance = greyDistanceOf(grey);
    return greyDistance < cubeDistance ? 232 + grey : 16 + 36 * cr + 6 * cg + cb;
}

HalfBlockEncoder::HalfBlockEncoder(HalfBlockColours kind) : colours(kind) {}

HalfBlockEncoder::~HalfBlockEncoder() = default;

void HalfBlockEncoder::setTerminalSize(int columns, int rows, PictureSize size)
{
    terminalColumns = std::clamp(columns, 0, 65535);
    terminalRows = std::clamp(rows, 0, 65535);
    picture = {std::clamp(size.columns, 0, terminalColumns), std::clamp(size.rows, 0, terminalRows)};
    originColumn = (terminalColumns - picture.columns) / 2;
    originRow = (terminalRows - picture.rows) / 2;
    const auto cells = static_cast<std::size_t>(picture.columns) * static_cast<std::size_t>(picture.rows);
    shown.assign(cells, {});
    next.assign(cells, {});
    before.assign(cells, {});
    output.resize(cells * maxCellBytes + maxTabStopBytes + maxSurroundBytes + 64);
    drawAll = true;
}

void HalfBlockEncoder::setSurround(std::string_view text)
{
    surround = text.substr(0, maxSurroundBytes);
    drawAll = true;
}

// "38;2;r;g;b" or "38;5;n", and the same with 48 for the background.
char* HalfBlockEncoder::putColour(char* out, int colour, bool background) const
{
    out = put(out, background ? "48;" : "38;");
    if (colours == HalfBlockColours::palette256)
        return putNumber(put(out, "5;"), colour);
    const auto pixel = static_cast<std::uint32_t>(colour);
    out = putNumber(put(out, "2;"), red(pixel));
    *out++ = ';';
    out = putNumber(out, green(pixel));
    *out++ = ';';
    return putNumber(out, blue(pixel));
}

// The bytes of the colour sequence a writing needs from the colours held.
int HalfBlockEncoder::colourCost(const Writing& writing) const
{
    const bool foreground = needs(writing.foreground, foregroundNow);
    const bool background = needs(writing.background, backgroundNow);
    if (!foreground && !background)
        return 0;
    auto partCost = [this](int colour) {
        if (colours == HalfBlockColours::palette256)
            return 5 + digitCount(colour);
        const auto pixel = static_cast<std::uint32_t>(colour);
        return 7 + digitCount(red(pixel)) + digitCount(green(pixel)) + digitCount(blue(pixel));
    };
    int cost = 3;  // "ESC[" and "m"
    if (foreground)
        cost += partCost(writing.foreground);
    if (background)
        cost += partCost(writing.background);
    return cost + (foreground && background);
}

bool HalfBlockEncoder::differs(Cell a, Cell b, int tolerance)
{
    return ::differs(a.top, b.top, tolerance) || ::differs(a.bottom, b.bottom, tolerance);
}

HalfBlockEncoder::Writing HalfBlockEncoder::cheapestWriting(Cell cell) const
{
    std::array<Writing, 2> ways;
    if (cell.top == cell.bottom)
        ways = {Writing{" ", anyColour, cell.top}, Writing{fullBlock, cell.top, anyColour}};
    else
        ways = {Writing{upperHalf, cell.top, cell.bottom}, Writing{lowerHalf, cell.bottom, cell.top}};
    const auto cost = [this](const Writing& way) { return colourCost(way) + static_cast<int>(way.glyph.size()); };
    return cost(ways[1]) < cost(ways[0]) ? ways[1] : ways[0];
}

bool HalfBlockEncoder::needs(int wanted, int now) const
{
    if (wanted == anyColour)
        return false;
    if (now < 0 || colours == HalfBlockColours::palette256)
        return wanted != now;
    return ::differs(wanted, now, tolerance);
}

char* HalfBlockEncoder::write(char* out, const Writing& writing, Cell& shownCell)
{
    out = putColourChange(out, needs(writing.foreground, foregroundNow), writing.foreground,
                          needs(writing.background, backgroundNow), writing.background, foregroundNow,
                          backgroundNow, [this](char* at, int colour, bool background) {
                              return putColour(at, colour, background);
                          });
    out = put(out, writing.glyph);
    if (writing.glyph == upperHalf)
        shownCell = {foregroundNow, backgroundNow};
    else if (writing.glyph == lowerHalf)
        shownCell = {backgroundNow, foregroundNow};
    else if (writing.glyph == fullBlock)
        shownCell = {foregroundNow, foregroundNow};
    else
        shownCell = {backgroundNow, backgroundNow};
    // At the terminal's last column the cursor stays put or waits to wrap,
    // depending on the terminal: the next move does not rely on it.
    cursor.column = cursor.column >= 0 && cursor.column + 1 < terminalColumns ? cursor.column + 1 : -1;
    return out;
}

std::string_view HalfBlockEncoder::encode(std::span<const std::uint32_t> samples)
{
    std::swap(next, before);
    const int width = picture.columns;
    assert(samples.size() >= static_cast<std::size_t>(width) * 2 * static_cast<std::size_t>(picture.rows));
    for (int row = 0; row < picture.rows; ++row)
        for (int column = 0; column < width; ++column) {
            std::uint32_t top = samples[static_cast<std::size_t>(2 * row * width + column)] & 0xffffff;
            std::uint32_t bottom = samples[static_cast<std::size_t>((2 * row + 1) * width + column)] & 0xffffff;
            if (colours == HalfBlockColours::palette256) {
                top = static_cast<std::uint32_t>(nearestPaletteColour(top));
                bottom = static_cast<std::uint32_t>(nearestPaletteColour(bottom));
            }
            next[static_cast<std::size_t>(row * width + column)] = {static_cast<std::int32_t>(top),
                                                                    static_cast<std::int32_t>(bottom)};
        }

    // A moving picture is drawn within a few levels of its colours, a still
    // one exactly.
    tolerance = colours == HalfBlockColours::direct && next != before ? movingTolerance : 0;

    char* const start = output.data();
    char* out = put(start, beginUpdate);
    char* const firstCell = out;
    const bool whole = drawAll;
    if (whole) {
        out = put(out, clearToBlack);
        out = putTabStops(out, terminalColumns);
        out = put(out, surround);
        foregroundNow = backgroundNow = -1;
        cursor = {};
        drawAll = false;
    }

    for (int row = 0; row < picture.rows; ++row) {
        const Cell* want = &next[static_cast<std::size_t>(row * width)];
        Cell* now = &shown[static_cast<std::size_t>(row * width)];
        auto changed = [&](int column) { return whole || differs(want[column], now[column], tolerance); };
        int first = 0;
        while (first < width && !changed(first))
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (!changed(last))
            --last;

        out = putCursorMove(out, cursor, originColumn + first, originRow + row);
        for (int column = first; column <= last;) {
            if (changed(column)) {
                out = write(out, cheapestWriting(want[column]), now[column]);
                ++column;
                continue;
            }
            // A gap: printed again when that is shorter than stepping over.
            int end = column;
            while (!changed(end))
                ++end;
            const int gap = end - column;
            bool reprint = false;
            if (gap <= longestReprint) {
                int cost = 0;
                const int heldForeground = foregroundNow, heldBackground = backgroundNow;
                for (int at = column; at < end; ++at) {
                    const Writing writing = cheapestWriting(now[at]);
                    cost += colourCost(writing) + static_cast<int>(writing.glyph.size());
                    if (needs(writing.foreground, foregroundNow))
                        foregroundNow = writing.foreground;
                    if (needs(writing.background, backgroundNow))
                        backgroundNow = writing.background;
                }
                foregroundNow = heldForeground;
                backgroundNow = heldBackground;
                reprint = cost < forwardCost(gap);
            }
            if (reprint) {
                for (; column < end; ++column)
                    out = write(out, cheapestWriting(now[column]), now[column]);
            } else {
                out = putSequence(out, gap, 'C');
                cursor.column += gap;
                column = end;
            }
        }
    }

    if (out == firstCell)
        return {start, static_cast<std::size_t>(put(start, hideCursor) - start)};
    out = put(out, hideCursor);
    out = put(out, endUpdate);
    return {start, static_cast<std::size_t>(out - start)};
}

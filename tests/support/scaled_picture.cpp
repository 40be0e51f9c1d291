/*
 * Compares a captured screen with the picture scaled onto it, in whole-number arithmetic, and
 * returns text about the first mismatch. One pass sorts the screen pixels into outside, within one
 * picture pixel, or across an edge, each with its own test. A second pass visits the picture
 * pixels, so that one left out of the screen is noticed too. The given rectangle must lie within
 * the screen, since the second pass reads there without a bounds test.
 */
#include "scaled_picture.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 600;

// The picture pixel screen pixel `at` begins in, along an axis scaled from
// `pictureSize` to `size`, and whether an edge between picture pixels
// crosses it.
struct Reach {
    int from;
    bool crossed;
};

// Scaling 640 to 960, screen pixel 0 lies in picture pixel 0, pixel 1 starts in 0 and is crossed
// (960 < 1280), and pixel 2 starts in 1 uncrossed, as it ends exactly on the next edge (1920 <
// 1920 is false).
Reach reachOf(int at, int size, int pictureSize)
{
    const int from = at * pictureSize / size;
    return {from, (from + 1) * size < (at + 1) * pictureSize};
}

std::string where(int x, int y, std::uint32_t got)
{
    char text[96];
    std::snprintf(text, sizeof text, "the screen pixel at %d,%d is %06x", x, y, got);
    return text;
}

}  // namespace

std::string scaledPictureFault(const std::vector<std::uint32_t>& shown, int shownWidth, int shownHeight,
                               const std::vector<std::uint32_t>& picture, int x, int y, int width, int height)
{
    if (shown.size() != static_cast<std::size_t>(shownWidth) * shownHeight)
        return "nothing was captured";
    const auto pictureAt = [&](int column, int row) { return picture[row * pictureWidth + column]; };
    for (int sy = 0; sy < shownHeight; ++sy)
        for (int sx = 0; sx < shownWidth; ++sx) {
            const std::uint32_t got = shown[sy * shownWidth + sx];
            if (sx < x || sx >= x + width || sy < y || sy >= y + height) {
                if (got != 0)
                    return where(sx, sy, got) + ", outside the picture, not black";
                continue;
            }
            const Reach across = reachOf(sx - x, width, pictureWidth);
            const Reach down = reachOf(sy - y, height, pictureHeight);
            if (!across.crossed && !down.crossed) {
                if (got != pictureAt(across.from, down.from))
                    return where(sx, sy, got) + ", inside one picture pixel, not its colour";
                continue;
            }
            // A crossed axis brings in one neighbour, so two or four picture pixels bound the
            // blend.
            const int lastColumn = std::min(across.from + (across.crossed ? 1 : 0), pictureWidth - 1);
            const int lastRow = std::min(down.from + (down.crossed ? 1 : 0), pictureHeight - 1);
            // Tested per channel: between 0x100000 and 0x300000, red may be 0x10 to 0x30 while
            // green and blue must be 0.
            for (int shift = 0; shift < 24; shift += 8) {
                int low = 255, high = 0;
                for (int row = down.from; row <= lastRow; ++row)
                    for (int column = across.from; column <= lastColumn; ++column) {
                        const int channel = static_cast<int>(pictureAt(column, row) >> shift & 0xff);
                        low = std::min(low, channel);
                        high = std::max(high, channel);
                    }
                const int channel = static_cast<int>(got >> shift & 0xff);
                if (channel < low || channel > high)
                    return where(sx, sy, got) + ", on an edge, not between the colours it crosses";
            }
        }
    // Each picture pixel's centre falls in a screen pixel of its colour.
    for (int row = 0; row < pictureHeight; ++row)
        for (int column = 0; column < pictureWidth; ++column) {
            // This is (column + 0.5) * width / 640, doubled to stay whole: at width 960, column 1
            // gives 2880 / 1280 = 2.
            const int sx = x + (2 * column + 1) * width / (2 * pictureWidth);
            const int sy = y + (2 * row + 1) * height / (2 * pictureHeight);
            const std::uint32_t got = shown[sy * shownWidth + sx];
            if (got != pictureAt(column, row))
                return where(sx, sy, got) + ", the centre of picture pixel " + std::to_string(column) + "," +
                       std::to_string(row) + ", not its colour";
        }
    return "";
}

// Makes the program's icons from the show's emblem: the logo picture's top
// part, down to its first empty row, drawn the way the console shows it
// (the colour converter's cells, each cell 8x12 pixels of the built-in
// font, as --screenshot draws them), cut out as a square around it and
// scaled down to each size asked for, as RGBA PNG files.
//
//   icongen SIZE ICON.png [SIZE ICON.png]...
//
// Black is the console's background, so it becomes transparent and the
// emblem stands on the desktop as it stands on the screen. Each icon pixel
// is the exact area-weighted mean of the console pixels it covers, in
// integers, so the icons are the same, byte for byte, on every machine.

#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/frame.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "platform/surfaces/screenshot.h"
#include "text/converters.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // width * height * channels, row 0 on top
};

constexpr int maxIconSize = 1024;
constexpr int logoWidth = 80;  // the logo picture is 80 x 101
constexpr int cellWidth = screenshotWidth / frameColumns;
constexpr int cellHeight = screenshotHeight / frameRows;
constexpr int marginCells = 2;  // around the emblem, on its longer side

// The emblem on the console, as --screenshot would draw it, and the square
// around it: its side and its top-left corner, which may lie outside.
struct Emblem {
    Picture console;
    int left = 0;
    int top = 0;
    int side = 0;
};

Emblem drawEmblem()
{
    const Image logo = decodePcx(logoImagePcx);
    const int logoRows = static_cast<int>(logo.size()) / logoWidth;
    const auto rowIsEmpty = [&](int y) {
        return std::all_of(&logo[static_cast<std::size_t>(y) * logoWidth],
                           &logo[static_cast<std::size_t>(y + 1) * logoWidth], [](std::uint32_t p) { return p == 0; });
    };
    int first = 0;
    while (first < logoRows && rowIsEmpty(first))
        ++first;
    int end = first;
    while (end < logoRows && end - first < frameRows && !rowIsEmpty(end))
        ++end;
    int leftmost = logoWidth;
    int rightmost = -1;
    FrameBuffer frame{};
    for (int y = first; y < end; ++y)
        for (int x = 0; x < logoWidth; ++x) {
            const std::uint32_t pixel = logo[static_cast<std::size_t>(y) * logoWidth + x];
            frame[static_cast<std::size_t>(y - first) * frameColumns + x] = pixel;
            if (pixel != 0) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
        }

    shadeConverter.buildTable(0xffff);
    CellGrid cells{};
    frameToCells(frame, CellMode::colour, cells);
    auto pixels = std::make_unique<ScreenshotPixels>();
    renderCells(cells, *pixels);

    Emblem emblem;
    emblem.console.width = screenshotWidth;
    emblem.console.height = screenshotHeight;
    emblem.console.bytes.assign(pixels->begin(), pixels->end());
    const int width = (rightmost - leftmost + 1) * cellWidth;
    const int height = (end - first) * cellHeight;
    emblem.side = std::max(width, height) + 2 * marginCells * cellWidth;
    emblem.left = leftmost * cellWidth - (emblem.side - width) / 2;
    emblem.top = -(emblem.side - height) / 2;
    return emblem;
}

bool readWholeNumber(const char* text, int low, int high, int& number)
{
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, number);
    return error == std::errc() && rest == end && number >= low && number <= high;
}

std::string writeRgbaPng(const char* path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path, 0, picture.bytes.data(), 0, nullptr))
        return image.message;
    return {};
}

// The square [left, left + side) x [top, top + side) of `source`, scaled to
// size x size; what lies outside `source` is black. Coordinates are counted in units of 1/(side * size) pixel:
// a source pixel spans `size` units and an icon pixel `side`, so every
// overlap is a whole number of units and nothing is rounded until the end.
// Colours are weighted by their opacity, so a black border does not darken
// the emblem's edge.
Picture cutAndScale(const Picture& source, int left, int top, int side, int size)
{
    Picture icon;
    icon.width = size;
    icon.height = size;
    icon.bytes.resize(static_cast<std::size_t>(size) * size * 4);

    const auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        const std::int64_t low = a0 > b0 ? a0 : b0;
        const std::int64_t high = a1 < b1 ? a1 : b1;
        return high > low ? high - low : 0;
    };
    for (int iy = 0; iy < size; ++iy) {
        for (int ix = 0; ix < size; ++ix) {
            const std::int64_t x0 = std::int64_t{ix} * side;
            const std::int64_t y0 = std::int64_t{iy} * side;
            std::uint64_t weighted[3] = {};
            std::uint64_t opaque = 0;
            for (int sy = iy * side / size; sy <= ((iy + 1) * side - 1) / size; ++sy) {
                const std::int64_t wy = overlap(y0, y0 + side, std::int64_t{sy} * size, std::int64_t{sy + 1} * size);
                for (int sx = ix * side / size; sx <= ((ix + 1) * side - 1) / size; ++sx) {
                    const std::int64_t wx =
                        overlap(x0, x0 + side, std::int64_t{sx} * size, std::int64_t{sx + 1} * size);
                    const int px = left + sx;
                    const int py = top + sy;
                    if (px < 0 || py < 0 || px >= source.width || py >= source.height)
                        continue;  // outside the screenshot: black
                    const std::uint8_t* rgb =
                        &source.bytes[(static_cast<std::size_t>(py) * source.width + px) * 3];
                    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0)
                        continue;  // the background
                    const auto weight = static_cast<std::uint64_t>(wx * wy);
                    opaque += weight;
                    for (int c = 0; c < 3; ++c)
                        weighted[c] += weight * rgb[c];
                }
            }
            std::uint8_t* out = &icon.bytes[(static_cast<std::size_t>(iy) * size + ix) * 4];
            const std::uint64_t whole = static_cast<std::uint64_t>(side) * side;
            for (int c = 0; c < 3; ++c)
                out[c] = opaque ? static_cast<std::uint8_t>((weighted[c] + opaque / 2) / opaque) : 0;
            out[3] = static_cast<std::uint8_t>((opaque * 255 + whole / 2) / whole);
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: icongen SIZE ICON.png [SIZE ICON.png]...\n");
        return 1;
    }
    const Emblem emblem = drawEmblem();
    for (int i = 1; i + 1 < argc; i += 2) {
        int size = 0;
        if (!readWholeNumber(argv[i], 1, maxIconSize, size)) {
            std::fprintf(stderr, "icongen: an icon size is a whole number from 1 to %d, not '%s'\n", maxIconSize,
                         argv[i]);
            return 1;
        }
        const Picture icon = cutAndScale(emblem.console, emblem.left, emblem.top, emblem.side, size);
        if (const std::string problem = writeRgbaPng(argv[i + 1], icon); !problem.empty()) {
            std::fprintf(stderr, "icongen: %s: %s\n", argv[i + 1], problem.c_str());
            return 1;
        }
    }
    return 0;
}

// Makes the files a demo is handed out with at a party or to an archive,
// from the show itself:
//
//   partyfiles nfo TEMPLATE OUT.nfo
//       the template's text, its line "[logo]" replaced by the show's logo
//       picture in ASCII, as the glyph converter of the "ascii" mode makes
//       it, centred in 80 columns;
//   partyfiles screenshot SHOT.png OUT.png
//       a --screenshot picture (640x600) at half its size, each pixel the
//       mean of a 2x2 square, centred on black in 400x300, the size demo
//       archives show; with a palette when it has at most 256 colours.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "platform/surfaces/screenshot.h"
#include "text/converters.h"

namespace {

constexpr int logoWidth = 80;  // the logo picture is 80 x 101
constexpr int nfoColumns = 80;
constexpr int shotWidth = 400;
constexpr int shotHeight = 300;

// The logo, each 2x2 square of pixels one character, whose quadrants'
// ink matches their brightness: half the picture's size, the same shape.
// Blank lines at the ends go, and a run of them inside becomes one.
std::vector<std::string> logoInAscii()
{
    const Image logo = decodePcx(logoImagePcx);
    const int rows = static_cast<int>(logo.size()) / logoWidth / 2 * 2;
    glyphConverter.buildTable(0xffff);
    std::vector<std::uint16_t> cells(static_cast<std::size_t>(rows / 2) * frameColumns);
    glyphConverter.convert2x2(logo.data(), {0, 0, logoWidth, rows}, logoWidth, 0, 0, cells.data());

    std::vector<std::string> lines;
    const int indent = (nfoColumns - logoWidth / 2) / 2;
    for (int row = 0; row < rows / 2; ++row) {
        std::string line(static_cast<std::size_t>(indent), ' ');
        for (int column = 0; column < logoWidth / 2; ++column)
            line += static_cast<char>(cells[static_cast<std::size_t>(row) * frameColumns + column] & 0xff);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty() || (!lines.empty() && !lines.back().empty()))
            lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

int makeNfo(const char* templatePath, const char* outPath)
{
    std::ifstream in(templatePath);
    if (!in) {
        std::fprintf(stderr, "partyfiles: cannot read %s\n", templatePath);
        return 1;
    }
    std::ostringstream text;
    for (std::string line; std::getline(in, line);) {
        if (line == "[logo]") {
            for (const std::string& logoLine : logoInAscii())
                text << logoLine << '\n';
        } else {
            text << line << '\n';
        }
    }
    std::ofstream out(outPath, std::ios::binary);
    out << text.str();
    if (!out.flush()) {
        std::fprintf(stderr, "partyfiles: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

int makeScreenshot(const char* shotPath, const char* outPath)
{
    png_image shot{};
    shot.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> pixels;
    if (png_image_begin_read_from_file(&shot, shotPath)) {
        shot.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(shot));
        if (shot.width != screenshotWidth || shot.height != screenshotHeight ||
            !png_image_finish_read(&shot, nullptr, pixels.data(), 0, nullptr))
            pixels.clear();
    }
    png_image_free(&shot);
    if (pixels.empty()) {
        std::fprintf(stderr, "partyfiles: %s is not a 640x600 screenshot\n", shotPath);
        return 1;
    }

    // The colours as they are met, and each pixel's index among them.
    std::vector<std::uint8_t> colours;
    std::map<std::uint32_t, std::uint8_t> indexOf;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(shotWidth) * shotHeight * 3);  // black around it
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(shotWidth) * shotHeight);
    const int left = (shotWidth - screenshotWidth / 2) / 2;
    const int top = (shotHeight - screenshotHeight / 2) / 2;
    for (int y = 0; y < shotHeight; ++y)
        for (int x = 0; x < shotWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * shotWidth + x;
            std::uint32_t key = 0;
            for (int c = 0; c < 3; ++c) {
                const int sx = (x - left) * 2;
                const int sy = (y - top) * 2;
                int sum = 0;
                if (sx >= 0 && sy >= 0 && sx < screenshotWidth && sy < screenshotHeight)
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += pixels[(static_cast<std::size_t>(sy + dy) * screenshotWidth + sx + dx) * 3 + c];
                rgb[at * 3 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                key = key << 8 | rgb[at * 3 + c];
            }
            const auto [found, added] = indexOf.try_emplace(key, static_cast<std::uint8_t>(indexOf.size()));
            if (added && indexOf.size() <= 256)
                colours.insert(colours.end(), &rgb[at * 3], &rgb[at * 3 + 3]);
            indices[at] = found->second;
        }

    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = shotWidth;
    out.height = shotHeight;
    const bool palette = indexOf.size() <= 256;
    out.format = palette ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
    out.colormap_entries = palette ? static_cast<png_uint_32>(indexOf.size()) : 0;
    if (!png_image_write_to_file(&out, outPath, 0, palette ? indices.data() : rgb.data(), 0,
                                 palette ? colours.data() : nullptr)) {
        std::fprintf(stderr, "partyfiles: %s: %s\n", outPath, out.message);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc == 4 ? argv[1] : "";
    if (what == "nfo")
        return makeNfo(argv[2], argv[3]);
    if (what == "screenshot")
        return makeScreenshot(argv[2], argv[3]);
    std::fprintf(stderr, "usage: partyfiles nfo TEMPLATE OUT.nfo | partyfiles screenshot SHOT.png OUT.png\n");
    return 1;
}

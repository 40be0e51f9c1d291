/*
 * Paints a grid of console cells into an RGB picture and saves it as a PNG. renderCells does the
 * painting from the font and palette without touching a file; writeScreenshot runs it on a heap
 * buffer, then hands the rows to libpng from the top down. An empty string reports success, any
 * other the reason for failure.
 */
#include "platform/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "text/code_page.h"
#include "text/font_glyphs.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void renderCells(const CellGrid& cells, ScreenshotPixels& pixels)
{
    for (int row = 0; row < frameRows; ++row)
        for (int column = 0; column < frameColumns; ++column) {
            // The low byte picks the glyph, the next four bits the ink and the top four the paper:
            // 0x1f41 is glyph 0x41 in colour 15 on colour 1.
            const std::uint16_t cell = cells[row * frameColumns + column];
            const std::uint8_t* glyph = &fontGlyphs[(cell & 0xff) * glyphHeight];
            const ConsoleRgb ink = consoleRgb[(cell >> 8) & 0x0f];
            const ConsoleRgb paper = consoleRgb[(cell >> 12) & 0x0f];
            for (int y = 0; y < glyphHeight; ++y) {
                std::uint8_t* out = &pixels[((row * glyphHeight + y) * screenshotWidth + column * glyphWidth) * 3];
                for (int x = 0; x < glyphWidth; ++x, out += 3) {
                    // The lowest bit is the leftmost pixel, so a glyph row of 0x01 inks only x =
                    // 0.
                    const ConsoleRgb& colour = (glyph[y] >> x & 1) != 0 ? ink : paper;
                    out[0] = colour.red;
                    out[1] = colour.green;
                    out[2] = colour.blue;
                }
            }
        }
}

std::string writeScreenshot(const CellGrid& cells, const char* path)
{
    auto pixels = std::make_unique<ScreenshotPixels>();
    renderCells(cells, *pixels);

    const std::string cannot = std::string("cannot write ") + path;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file)
        return cannot + ": " + std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return cannot + ": out of memory";
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return cannot;
    }
    // From here to png_write_end an error jumps back to the setjmp, so create no object with a
    // destructor in between.
    png_init_io(png, file.get());
    png_set_IHDR(png, info, screenshotWidth, screenshotHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screenshotHeight; ++y)
        png_write_row(png, &(*pixels)[y * screenshotWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The closer drops fclose's result, so flushing here is what reports a full disk.
    if (std::fflush(file.get()) != 0)
        return cannot + ": " + std::strerror(errno);
    return {};
}

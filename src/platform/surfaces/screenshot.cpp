/*
 * Paints a grid of cells into an RGB buffer and encodes such a buffer as a PNG through libpng,
 * onto a descriptor that the caller opens and closes. A failed write is noted in PngFile::error by
 * writeBytes, then libpng's error jump lands in writePng, which returns the reason as text.
 */
#include "platform/surfaces/screenshot.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/surfaces/cell_painter.h"
#include "platform/surfaces/screenshot_file.h"

namespace {

void writeBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto& file = *static_cast<PngFile*>(png_get_io_ptr(png));
    while (size > 0) {
        const ssize_t written = write(file.fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so it counts as a full disk. The error is stored
            // first because png_error does not return.
            file.error = written < 0 ? errno : ENOSPC;
            png_error(png, "write");
        }
        data += written;
        size -= static_cast<png_size_t>(written);
    }
}

void flushNothing(png_structp) {}

// libpng's own handlers print to standard error; the caller says what failed.
void stopAtError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

std::string writePng(PngFile& file, const ScreenshotPixels& pixels)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stopAtError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        // Both pointers were set before setjmp and have not changed since, so they still hold
        // their values after the jump.
        png_destroy_write_struct(&png, &info);
        return file.error != 0 ? std::strerror(file.error) : "libpng failed";
    }
    png_set_write_fn(png, &file, writeBytes, flushNothing);
    png_set_IHDR(png, info, screenshotWidth, screenshotHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screenshotHeight; ++y)
        png_write_row(png, &pixels[static_cast<std::size_t>(y) * screenshotWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return {};
}

void renderCells(const CellGrid& cells, ScreenshotPixels& pixels)
{
    constexpr std::ptrdiff_t pitch = screenshotWidth * 3;
    // A cell starts glyphHeight pixel rows below the one above it: row 1, column 2 begins at byte
    // 12 * 1920 + 2 * 8 * 3 = 23088.
    for (int row = 0; row < frameRows; ++row)
        for (int column = 0; column < frameColumns; ++column)
            paintCell(cells[row * frameColumns + column],
                      &pixels[row * glyphHeight * pitch + column * glyphWidth * 3], pitch, PixelLayout::rgb24);
}


// Pictures of the console: every cell of a grid drawn with the built-in 8x12
// font in the 16 VGA text colours, as a text-mode screen would show it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "core/frame.h"
#include "platform/surfaces/cell_painter.h"
#include "platform/surfaces/presenter.h"

constexpr int screenshotWidth = cellPictureWidth;    // 640
constexpr int screenshotHeight = cellPictureHeight;  // 600

// Three bytes per pixel, red, green, blue; row-major, row 0 at the top.
using ScreenshotPixels = std::array<std::uint8_t, screenshotWidth * screenshotHeight * 3>;

// Draws each cell's character (low byte) in the foreground colour of its
// attribute's low nibble on the background colour of its high nibble.
void renderCells(const CellGrid& cells, ScreenshotPixels& pixels);

// Renders the cells and writes them to `path` as an 8-bit RGB PNG. Returns
// "" when written, else one line naming the file and what went wrong.
std::string writeScreenshot(const CellGrid& cells, const char* path);

// A picture file as a surface: every grid presented is written to the file,
// so the one presented last is what it holds. There is no input.
class ScreenshotPresenter final : public Presenter {
public:
    explicit ScreenshotPresenter(std::string path) : file(std::move(path)) {}

    bool setUp(void (*)(const std::string&)) override { return true; }
    bool present(const CellGrid& cells, const FrameBuffer&) override
    {
        failure = writeScreenshot(cells, file.c_str());
        return failure.empty();
    }
    PresenterInput poll() override { return PresenterInput::none; }
    void shutDown() override {}

private:
    std::string file;
};

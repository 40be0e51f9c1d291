// The window presenter on a real X server without a window manager, so the
// test alone decides the window's size: what it shows after grids that
// change here and there, and after resizing.
#include "platform/surfaces/window_presenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/surfaces/screenshot.h"
#include "platform/terminal/keyboard.h"
#include "x_display.h"

namespace {

constexpr int screenWidth = 1400;
constexpr int screenHeight = 1300;

class WindowPresenterTest : public testing::Test {
protected:
    static void SetUpTestSuite() { display = new XDisplay(screenWidth, screenHeight, false); }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }
    void SetUp() override
    {
        if (!display->ready())
            GTEST_SKIP() << display->problem();
        setenv("DISPLAY", display->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(window.setUp([](const std::string&) {})) << window.problem();
        id = display->waitForWindow("Quorvalenti - Alt+Enter please", 10000);
        ASSERT_NE(id, 0u);
    }
    void TearDown() override { window.shutDown(); }

    // Presents `cells` until the window shows them at `scale`, centred on
    // black; false when it does not within a few seconds.
    bool shows(const CellGrid& cells, int scale)
    {
        auto expected = std::make_unique<ScreenshotPixels>();
        renderCells(cells, *expected);
        for (int attempt = 0; attempt < 100; ++attempt) {
            window.poll();
            if (!window.present(cells, FrameBuffer{}))
                return false;
            int width = 0, height = 0;
            const std::vector<std::uint32_t> pixels = display->capture(id, width, height);
            const int left = (width - 640 * scale) / 2, top = (height - 600 * scale) / 2;
            bool same = !pixels.empty() && left >= 0 && top >= 0;
            for (int y = 0; same && y < height; ++y)
                for (int x = 0; same && x < width; ++x) {
                    std::uint32_t want = 0;
                    if (x >= left && x < left + 640 * scale && y >= top && y < top + 600 * scale) {
                        const std::uint8_t* rgb = &(*expected)[(((y - top) / scale) * 640 + (x - left) / scale) * 3];
                        want = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
                    }
                    same = pixels[y * width + x] == want;
                }
            if (same)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }

    static XDisplay* display;
    WindowPresenter window{false, quitRequested};
    unsigned long id = 0;
};

XDisplay* WindowPresenterTest::display = nullptr;

std::uint16_t cell(int character, int attribute)
{
    return static_cast<std::uint16_t>(attribute << 8 | character);
}

TEST_F(WindowPresenterTest, RedrawsExactlyWhatChanged)
{
    CellGrid cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = cell(static_cast<int>(i * 7 % 256), static_cast<int>(i * 13 % 256));
    ASSERT_TRUE(shows(cells, 1));

    const struct {
        const char* what;
        std::vector<int> changed;  // cell indices
    } steps[] = {
        {"the top-left cell", {0}},
        {"the bottom-right cell", {framePixels - 1}},
        {"the first and the last row", {5, framePixels - 6}},
        {"scattered cells", {81, 1234, 2500, 3999}},
        {"nothing", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (const int at : step.changed)
            cells[at] = cell(219, 0x4e ^ (cells[at] >> 8));
        EXPECT_TRUE(shows(cells, 1));
    }
    cells.fill(cell(176, 0x1f));
    EXPECT_TRUE(shows(cells, 1));
}

TEST_F(WindowPresenterTest, ResizingScalesByWholeStepsCentredOnBlack)
{
    CellGrid cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = cell(static_cast<int>('A' + i % 26), static_cast<int>(i % 255 + 1));
    const struct {
        int width;
        int height;
        int scale;
    } sizes[] = {
        {1280, 1200, 2},  // exactly twice
        {1300, 1250, 2},
        {1279, 1250, 1},  // a pixel too narrow for twice
        {700, 1299, 1},
        {640, 600, 1},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        display->resize(id, size.width, size.height);
        EXPECT_TRUE(shows(cells, size.scale));
        const WindowGeometry now = display->geometry(id);
        EXPECT_EQ(now.width, size.width);
        EXPECT_EQ(now.height, size.height);
    }
}

}  // namespace

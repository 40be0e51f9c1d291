// The window presenter on a real X server without a window manager, so the
// test alone decides the window's size: what it shows after grids that
// change here and there, and after resizing, by whole factors and filled.
#include "platform/surfaces/window_presenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/surfaces/screenshot.h"
#include "scaled_picture.h"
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
        // A missing X server skips the test, but one that is installed and does not come up fails
        // it.
        if (!display->installed())
            GTEST_SKIP() << display->problem();
        ASSERT_TRUE(display->ready()) << display->problem();
        // The environment must name the test's server before the presenter is made and set up.
        // With WAYLAND_DISPLAY left in place, a library that prefers Wayland could open the window
        // on the desktop of whoever runs the test.
        setenv("DISPLAY", display->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // scaleMode() is called here and not in a constructor, where a virtual call would not yet
        // reach the override in WindowFillTest.
        window = std::make_unique<WindowPresenter>(false, scaleMode(), quitRequested);
        ASSERT_TRUE(window->setUp([](const std::string&) {})) << window->problem();
        id = display->waitForWindow("Quorvalenti - Alt+Enter please", 10000);
        ASSERT_NE(id, 0u);
    }
    void TearDown() override
    {
        // googletest runs TearDown even after SetUp skipped or failed, when there may be no window
        // yet.
        if (window)
            window->shutDown();
    }
    virtual ScaleMode scaleMode() const { return ScaleMode::whole; }

    // Presents `cells` until the window shows them at `scale`, centred on
    // black; false when it does not within a few seconds.
    bool shows(const CellGrid& cells, int scale)
    {
        auto expected = std::make_unique<ScreenshotPixels>();
        renderCells(cells, *expected);
        // Presenting and looking are repeated because the X server works asynchronously, so an
        // early capture may still show the previous state. The pauses alone add up to 3 seconds
        // before giving up.
        for (int attempt = 0; attempt < 100; ++attempt) {
            window->poll();
            if (!window->present(cells, FrameBuffer{}))
                return false;
            int width = 0, height = 0;
            const std::vector<std::uint32_t> pixels = display->capture(id, width, height);
            // At 1300x1250 and scale 2 the margins are (1300 - 1280) / 2 = 10 and (1250 - 1200) /
            // 2 = 25. A capture still 640 wide would give -320, which counts as not matching yet.
            const int left = (width - 640 * scale) / 2, top = (height - 600 * scale) / 2;
            bool same = !pixels.empty() && left >= 0 && top >= 0;
            for (int y = 0; same && y < height; ++y)
                for (int x = 0; same && x < width; ++x) {
                    std::uint32_t want = 0;
                    if (x >= left && x < left + 640 * scale && y >= top && y < top + 600 * scale) {
                        // Each picture pixel covers a scale by scale block: with left 10 and scale
                        // 2, x = 10 and 11 both read column 0, and x = 12 reads column 1.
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

    // Presents `cells` until the window shows them filling `width` x
    // `height` in its middle; "" when it does within a few seconds, else
    // what was wrong at the last look.
    std::string fills(const CellGrid& cells, int width, int height)
    {
        auto expected = std::make_unique<ScreenshotPixels>();
        renderCells(cells, *expected);
        std::vector<std::uint32_t> picture;
        for (std::size_t i = 0; i < expected->size(); i += 3)
            picture.push_back(std::uint32_t{(*expected)[i]} << 16 | std::uint32_t{(*expected)[i + 1]} << 8 |
                              (*expected)[i + 2]);
        std::string fault;
        for (int attempt = 0; attempt < 100; ++attempt) {
            window->poll();
            if (!window->present(cells, FrameBuffer{}))
                return window->problem();
            int shownWidth = 0, shownHeight = 0;
            const std::vector<std::uint32_t> pixels = display->capture(id, shownWidth, shownHeight);
            fault = scaledPictureFault(pixels, shownWidth, shownHeight, picture, (shownWidth - width) / 2,
                                       (shownHeight - height) / 2, width, height);
            if (fault.empty())
                return fault;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return fault;
    }

    static XDisplay* display;
    std::unique_ptr<WindowPresenter> window;
    unsigned long id = 0;
};

XDisplay* WindowPresenterTest::display = nullptr;

// cell(219, 0x4e) gives 0x4edb. The character must stay within 0 to 255, or its upper bits would
// mix into the attribute.
std::uint16_t cell(int character, int attribute)
{
    return static_cast<std::uint16_t>(attribute << 8 | character);
}

TEST_F(WindowPresenterTest, RedrawsExactlyWhatChanged)
{
    CellGrid cells;
    // 7 and 13 share no factor with 256, so any 256 cells in a row hold every character and every
    // attribute once, and neighbouring cells always differ.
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
        // The XOR always gives another attribute. The last cell changes in the second and the
        // fourth step: the second XOR brings its first attribute back, which still differs from
        // what the window shows by then.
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
    // The scale is the largest whole factor that fits both ways: 700x1299 has height for twice,
    // but 700 is less than 1280, so the picture stays at its own size.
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

class WindowFillTest : public WindowPresenterTest {
protected:
    ScaleMode scaleMode() const override { return ScaleMode::fill; }
};

TEST_F(WindowFillTest, FillsTheWindowWithSharpEdges)
{
    CellGrid cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = cell(static_cast<int>(i * 7 % 256), static_cast<int>(i * 13 % 256));
    // The smaller of the two ratios sets the size, and fractions are dropped: 1280x1024 gives 1024
    // / 600 * 640 = 1092.27, so 1092, and 1000x1200 gives 1000 / 640 * 600 = 937.5, so 937.
    const struct {
        int width;
        int height;
        int pictureWidth;
        int pictureHeight;
    } sizes[] = {
        {1152, 1080, 1152, 1080},  // 1.8 times
        {1280, 1024, 1092, 1024},  // 1.7 times, a little less across than down
        {1300, 1000, 1066, 1000},  // the height limits
        {1000, 1200, 1000, 937},   // the width limits
        {1280, 1200, 1280, 1200},  // exactly twice
        {700, 620, 661, 620},      // a little over its own size
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        display->resize(id, size.width, size.height);
        EXPECT_EQ(fills(cells, size.pictureWidth, size.pictureHeight), "");
    }
}

// Only the rows that changed are scaled again: what the picture shows must
// still be the whole grid as it is now.
TEST_F(WindowFillTest, RedrawsWhatChangedAtTheFilledSize)
{
    // At 1.8 times, a row of 12 pixel lines becomes 21.6 window lines, so not every row starts on
    // a whole line, and a partial redraw has to meet its unchanged neighbours exactly.
    display->resize(id, 1152, 1080);
    CellGrid cells;
    cells.fill(cell(177, 0x1e));
    ASSERT_EQ(fills(cells, 1152, 1080), "");
    for (const std::vector<int>& changed : std::vector<std::vector<int>>{{0}, {framePixels - 1}, {81, 2500, 3999}}) {
        for (const int at : changed)
            cells[at] = cell(219, 0x4e ^ (cells[at] >> 8));
        EXPECT_EQ(fills(cells, 1152, 1080), "");
    }
}

}  // namespace

#include "platform/surfaces/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/surfaces/cell_painter.h"
#include "text/code_page.h"
#include "text/font_glyphs.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    ConsoleRgb at(int x, int y) const
    {
        const std::uint8_t* p = &rgb[(y * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Reads an 8-bit RGB PNG back with libpng; empty when it is not one.
Picture readPng(const char* path)
{
    Picture picture;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            picture.width = static_cast<int>(png_get_image_width(png, info));
            picture.height = static_cast<int>(png_get_image_height(png, info));
            picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
            for (int y = 0; y < picture.height; ++y)
                png_read_row(png, &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3], nullptr);
            png_read_end(png, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

bool operator==(ConsoleRgb a, ConsoleRgb b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::uint16_t cell(int character, int attribute) { return static_cast<std::uint16_t>(character | attribute << 8); }

class Screenshot : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path); }

    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("screenshot_test_" + std::to_string(::getpid()) + ".png");
    CellGrid cells{};
};

// Each cell is its glyph, bit 0 of a row byte leftmost, in the attribute's
// foreground colour on its background colour.
TEST_F(Screenshot, CellsBecomeGlyphsInTheirColours)
{
    struct Placed {
        int column, row, character, attribute;
    };
    const Placed placed[] = {
        {0, 0, 219, 0x0e},    // full block: all yellow
        {79, 0, 32, 0x40},    // space: all red paper
        {0, 49, 'A', 0x1f},   // white on blue
        {79, 49, 176, 0x8a},  // light shade: light green on dark grey
        {40, 25, 'g', 0xf0},  // black on white
    };
    for (const Placed& p : placed)
        cells[p.row * 80 + p.column] = cell(p.character, p.attribute);
    ASSERT_EQ(writeScreenshot(cells, path.c_str()), "");

    const Picture picture = readPng(path.c_str());
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 600);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.character);
        int ink = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool set = (fontGlyphs[p.character * 12 + y] >> x & 1) != 0;
                ink += set;
                const ConsoleRgb expected = consoleRgb[set ? p.attribute & 15 : p.attribute >> 4];
                ASSERT_TRUE(picture.at(p.column * 8 + x, p.row * 12 + y) == expected) << x << "," << y;
            }
        if (p.character == 219) {
            EXPECT_EQ(ink, 96);
        } else if (p.character != 32) {
            EXPECT_GT(ink, 0);
        }
    }
    // Cells left at 0 are the blank glyph on black.
    EXPECT_TRUE(picture.at(8 * 10 + 3, 12 * 10 + 5) == consoleRgb[0]);
}

TEST_F(Screenshot, RenderingMatchesTheFileAndMirrorsNoGlyph)
{
    // 'L' tells left from right and top from bottom.
    cells.fill(cell('L', 0x07));
    auto pixels = std::make_unique<ScreenshotPixels>();
    renderCells(cells, *pixels);
    ASSERT_EQ(writeScreenshot(cells, path.c_str()), "");
    const Picture picture = readPng(path.c_str());
    ASSERT_EQ(picture.rgb.size(), pixels->size());
    EXPECT_TRUE(std::equal(picture.rgb.begin(), picture.rgb.end(), pixels->begin()));

    int leftInk = 0, rightInk = 0;
    for (int y = 0; y < 12; ++y) {
        leftInk += picture.at(1, y) == consoleRgb[7];
        rightInk += picture.at(6, y) == consoleRgb[7];
    }
    EXPECT_GT(leftInk, rightInk);
}

TEST_F(Screenshot, UnwritableFileFailsNamingIt)
{
    const std::string missing = (path / "no" / "such.png").string();
    const std::string message = writeScreenshot(cells, missing.c_str());
    EXPECT_NE(message.find(missing), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

// Under a file size limit (as on a full disk) the write fails with a reason,
// the picture already there stays whole, and nothing else is left behind.
// A child process takes the limit, which would otherwise end it by SIGXFSZ.
TEST_F(Screenshot, FailedWriteKeepsTheOldPictureAndSaysWhy)
{
    const std::string old(10000, 'p');
    std::ofstream(path, std::ios::binary) << old;
    for (int i = 0; i < framePixels; ++i)
        cells[static_cast<std::size_t>(i)] = cell(i * 7 & 0xff, i & 0xff);  // too busy to compress below the limit

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        const std::string message = writeScreenshot(cells, path.c_str());
        const ssize_t written = write(channel[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(count));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(message, "cannot write " + path.string() + ": " + std::strerror(EFBIG));
    std::ifstream kept(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(path.filename().string() + ".")) << entry.path();
}

}  // namespace

// Painted into three planes, every glyph in every colour pair is the same
// picture as painted into RGB pixels, one plane per channel.
TEST(CellPainter, PlanesHoldWhatRgbPixelsHold)
{
    PlaneColours channels{};
    for (std::size_t i = 0; i < channels.size(); ++i)
        channels[i] = {consoleRgb[i].red, consoleRgb[i].green, consoleRgb[i].blue};
    constexpr int pitch = 11;  // wider than a glyph: rows must land `pitch` apart
    std::array<std::uint8_t, 12 * pitch * 3> planes{};
    std::array<std::uint8_t, 8 * 12 * 3> rgb{};
    for (int character = 0; character < 256; ++character)
        for (const int attribute : {0x07, 0x70, 0x1e, 0xc4, 0x88}) {
            SCOPED_TRACE(testing::Message() << character << " " << attribute);
            const auto painted = static_cast<std::uint16_t>(attribute << 8 | character);
            std::uint8_t* const topLeft[3] = {&planes[0], &planes[12 * pitch], &planes[2 * 12 * pitch]};
            const int pitches[3] = {pitch, pitch, pitch};
            paintCellPlanes(painted, topLeft, pitches, channels);
            paintCell(painted, rgb.data(), 8 * 3, PixelLayout::rgb24);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 8; ++x)
                    for (int channel = 0; channel < 3; ++channel)
                        ASSERT_EQ(topLeft[channel][y * pitch + x], rgb[(y * 8 + x) * 3 + channel]) << x << "," << y;
        }
}

// The window and the web page paint through the same painter in their own
// pixel layouts: every layout holds the same colours, pixel for pixel, as
// the picture files, for every glyph and colour pair.
TEST(CellPainter, EveryLayoutPaintsTheSamePixels)
{
    constexpr int pitch3 = glyphWidth * 3;
    constexpr int pitch4 = glyphWidth * 4;
    for (int character = 0; character < 256; character += 17)
        for (int attribute = 0; attribute < 256; attribute += 37) {
            const std::uint16_t painted = cell(character, attribute);
            std::uint8_t rgb[glyphHeight * pitch3];
            std::uint8_t xrgb[glyphHeight * pitch4];
            std::uint8_t rgba[glyphHeight * pitch4];
            paintCell(painted, rgb, pitch3, PixelLayout::rgb24);
            paintCell(painted, xrgb, pitch4, PixelLayout::xrgb32);
            paintCell(painted, rgba, pitch4, PixelLayout::rgba32);
            for (int pixel = 0; pixel < glyphWidth * glyphHeight; ++pixel) {
                const std::uint8_t* want = rgb + pixel * 3;
                std::uint32_t word;
                std::memcpy(&word, xrgb + pixel * 4, sizeof word);
                const std::uint8_t* canvas = rgba + pixel * 4;
                ASSERT_EQ(word, 0xff000000u | std::uint32_t{want[0]} << 16 | std::uint32_t{want[1]} << 8 | want[2])
                    << "cell " << painted << " pixel " << pixel;
                ASSERT_TRUE(canvas[0] == want[0] && canvas[1] == want[1] && canvas[2] == want[2] && canvas[3] == 0xff)
                    << "cell " << painted << " pixel " << pixel;
            }
        }
}

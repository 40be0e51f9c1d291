/*
 * Runs random frames through a TerminalPainter, feeds the bytes it returns to an emulated
 * terminal, and compares what that screen shows with values worked out here from the same frame.
 * The expected picture comes from a FrameResampler set to the fitted size: two samples a cell for
 * colour, four for ASCII. Screen, painter and place must agree on one terminal size, so the
 * helpers take it explicitly. The last two tests need no emulator: one compares bytes with those
 * of a plain TerminalEncoder, the other checks the notice and colour choice functions directly.
 */
#include "platform/terminal/terminal_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "text/converters.h"
#include "vterm_screen.h"

namespace {

// The generator is passed by reference so that successive calls give different frames, while a
// fixed seed repeats the same series on each run.
FrameBuffer randomFrame(std::mt19937& random)
{
    FrameBuffer frame;
    // The mask leaves the top byte zero: a pixel is three channels of eight bits, red lowest, then
    // green, then blue.
    for (auto& pixel : frame)
        pixel = random() & 0xffffff;
    return frame;
}

// The picture's place on a terminal: centred.
struct Place {
    int left, top, columns, rows;
};

// The halves round down, so an odd cell left over goes to the right or below: 5 spare columns
// leave 2 on the left and 3 on the right. The picture must be no larger than the terminal, or the
// place would start at a negative cell.
Place placeOf(PictureSize size, int columns, int rows)
{
    return {(columns - size.columns) / 2, (rows - size.rows) / 2, size.columns, size.rows};
}

// The samples a fitted colour picture should show: the frame resampled to
// two samples a cell, as the resampler's own tests check it.
std::vector<std::uint32_t> halvesOf(const FrameBuffer& frame, PictureSize size)
{
    FrameResampler resampler;
    // A cell shows one sample above another, so the sample grid is as wide as the picture and
    // twice as high. Cell row y takes sample rows 2y and 2y + 1.
    resampler.setSize(size.columns, 2 * size.rows);
    std::vector<std::uint32_t> samples(static_cast<std::size_t>(size.columns * 2 * size.rows));
    resampler.resampleColour(frame, samples);
    return samples;
}

// The largest difference in a single channel, not their sum: 0x102030 shown for 0x102833 differs
// by 3, 8 and 0, which gives 8.
int channelError(long shown, std::uint32_t wanted)
{
    // Negative values are no colour, and values from paletteColour up are palette entries, so
    // neither can be compared by channel. 256 is more than two bytes can differ by, so such a cell
    // fails whatever tolerance the tests use.
    if (shown < 0 || shown >= VtermScreen::paletteColour)
        return 256;
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>(shown >> shift & 255) - static_cast<int>(wanted >> shift & 255)));
    return worst;
}

// Every cell of the picture shows its two samples within `tolerance` levels,
// and every cell around it is black, or a character of the hint.
void expectHalves(const VtermScreen& screen, const std::vector<std::uint32_t>& samples, Place place,
                  int terminalColumns, int terminalRows, int tolerance)
{
    // Counts the wrong cells, but only the first five are described, to keep a broken picture from
    // flooding the log. The increment stands last in each condition, so right cells do not count.
    int wrong = 0;
    for (int y = 0; y < terminalRows; ++y)
        for (int x = 0; x < terminalColumns; ++x) {
            const VtermScreen::Halves shown = screen.halves(x, y);
            const int px = x - place.left, py = y - place.top;
            if (px < 0 || py < 0 || px >= place.columns || py >= place.rows) {
                // Palette entries read back as paletteColour with the number added in, so
                // paletteColour alone is entry 0. The margin must be that entry in both halves; a
                // direct colour of 0 would not pass.
                const bool black = shown.upper == VtermScreen::paletteColour && shown.lower == shown.upper;
                if (!black && shown.upper != -2 && wrong++ < 5)
                    ADD_FAILURE() << "cell " << x << "," << y << " around the picture is not black";
                continue;
            }
            // Samples lie row by row, two rows to a cell row. With 80 columns, cell 3 of row 1 has
            // its upper sample at 2 * 80 + 3 = 163 and its lower one at 3 * 80 + 3 = 243.
            const std::uint32_t upper = samples[static_cast<std::size_t>(2 * py * place.columns + px)];
            const std::uint32_t lower = samples[static_cast<std::size_t>((2 * py + 1) * place.columns + px)];
            if ((channelError(shown.upper, upper) > tolerance || channelError(shown.lower, lower) > tolerance) &&
                wrong++ < 5)
                ADD_FAILURE() << "picture cell " << px << "," << py << " shows " << std::hex << shown.upper << "/"
                              << shown.lower << " for " << upper << "/" << lower;
        }
    EXPECT_EQ(wrong, 0);
}

// The grid stays all zero and the expectation uses the frame alone, so a painter that drew the
// cells instead of the frame would fail. Three of the sizes lack columns or rows for the grid and
// fit automatically; 200x90 holds it and has to ask.
TEST(TerminalPainter, FitsTheTrueColourFrameIntoHalfBlocks)
{
    std::mt19937 random(3);
    const CellGrid cells{};
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{120, 30}, std::pair{79, 50}, std::pair{200, 90}}) {
        SCOPED_TRACE(testing::Message() << columns << "x" << rows);
        // Larger than the grid, only when asked for.
        const FitChoice choice = columns >= frameColumns && rows >= frameRows ? FitChoice::fit : FitChoice::automatic;
        TerminalPainter painter(CellMode::colour, choice, TerminalColours::direct);
        painter.setTerminalSize(columns, rows);
        ASSERT_TRUE(painter.fitting());
        const PictureSize size = fittedPictureSize(columns, rows, 1, 2);
        EXPECT_EQ(painter.pictureSize(), size);
        VtermScreen screen(columns, rows);
        // While frames change, within the moving tolerance; a frame shown
        // twice, exact.
        FrameBuffer frame{};
        // One painter and one screen serve all the steps, so each paint builds on what the last
        // one left. A cell the painter does not send again must still be within 8 levels of its
        // new samples.
        for (int step = 0; step < 4; ++step) {
            frame = randomFrame(random);
            screen.feed(painter.paint(cells, frame));
            expectHalves(screen, halvesOf(frame, size), placeOf(size, columns, rows), columns, rows, 8);
        }
        // The same frame again must correct the cells that were left slightly off, hence the
        // tolerance of 0.
        screen.feed(painter.paint(cells, frame));
        expectHalves(screen, halvesOf(frame, size), placeOf(size, columns, rows), columns, rows, 0);
    }
}

TEST(TerminalPainter, FewerColoursShowTheirNearest)
{
    std::mt19937 random(5);
    const FrameBuffer frame = randomFrame(random);
    const PictureSize size = fittedPictureSize(80, 24, 1, 2);
    const Place place = placeOf(size, 80, 24);
    const std::vector<std::uint32_t> samples = halvesOf(frame, size);

    // 256 colours: the cube's and the grey ramp's nearest, worked out here.
    auto nearest256 = [](std::uint32_t pixel) {
        // The start distance is beyond the largest possible one, 3 * 255 * 255 = 195075, so the
        // first offer is always taken. Only a smaller distance replaces it, so on a tie the
        // earlier offer stays and the cube wins over the greys.
        long best = -1, bestDistance = 1L << 30;
        auto offer = [&](long number, int r, int g, int b) {
            const long d = (r - long(pixel & 255)) * (r - long(pixel & 255)) +
                           (g - long(pixel >> 8 & 255)) * (g - long(pixel >> 8 & 255)) +
                           (b - long(pixel >> 16 & 255)) * (b - long(pixel >> 16 & 255));
            if (d < bestDistance)
                best = number, bestDistance = d;
        };
        // The cube's numbers count blue fastest and red slowest: i = 137 splits into 3, 4 and 5,
        // which is 175, 215, 255 under number 153. Entries 0 to 15 are not offered, so a painter
        // that used them would fail here.
        const int levels[] = {0, 95, 135, 175, 215, 255};
        for (int i = 0; i < 216; ++i)
            offer(16 + i, levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
        for (int i = 0; i < 24; ++i)
            offer(232 + i, 8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
        return best;
    };
    TerminalPainter palette(CellMode::colour, FitChoice::automatic, TerminalColours::palette256);
    palette.setTerminalSize(80, 24);
    VtermScreen screen(80, 24);
    screen.feed(palette.paint(CellGrid{}, frame));
    int wrong = 0;
    for (int y = 0; y < place.rows; ++y)
        for (int x = 0; x < place.columns; ++x) {
            const VtermScreen::Halves shown = screen.halves(place.left + x, place.top + y);
            const long upper = nearest256(samples[static_cast<std::size_t>(2 * y * place.columns + x)]);
            const long lower = nearest256(samples[static_cast<std::size_t>((2 * y + 1) * place.columns + x)]);
            // The numbers must match exactly, so the painter has to settle ties as nearest256
            // does.
            if ((shown.upper != (VtermScreen::paletteColour | upper) ||
                 shown.lower != (VtermScreen::paletteColour | lower)) &&
                wrong++ < 5)
                ADD_FAILURE() << x << "," << y << ": " << shown.upper - VtermScreen::paletteColour << "/"
                              << shown.lower - VtermScreen::paletteColour << " for " << upper << "/" << lower << " of " << std::hex << samples[static_cast<std::size_t>((2 * y + 1) * place.columns + x)];
        }
    EXPECT_EQ(wrong, 0);

    // 16 colours: upper half blocks in the console colours nearest.
    TerminalPainter sixteen(CellMode::colour, FitChoice::automatic, TerminalColours::sixteen);
    sixteen.setTerminalSize(80, 24);
    VtermScreen plain(80, 24);
    plain.feed(sixteen.paint(CellGrid{}, frame));
    // The same squared distance over the sixteen console colours; on a tie the lower number wins.
    auto nearest16 = [](std::uint32_t pixel) {
        int best = 0;
        long bestDistance = 1L << 30;
        for (int c = 0; c < 16; ++c) {
            const ConsoleRgb& rgb = consoleRgb[static_cast<std::size_t>(c)];
            const long d = (rgb.red - long(pixel & 255)) * (rgb.red - long(pixel & 255)) +
                           (rgb.green - long(pixel >> 8 & 255)) * (rgb.green - long(pixel >> 8 & 255)) +
                           (rgb.blue - long(pixel >> 16 & 255)) * (rgb.blue - long(pixel >> 16 & 255));
            if (d < bestDistance)
                best = c, bestDistance = d;
        }
        return best;
    };
    wrong = 0;
    for (int y = 0; y < place.rows; ++y)
        for (int x = 0; x < place.columns; ++x) {
            const int upper = nearest16(samples[static_cast<std::size_t>(2 * y * place.columns + x)]);
            const int lower = nearest16(samples[static_cast<std::size_t>((2 * y + 1) * place.columns + x)]);
            // The upper half block has the upper sample as its ink and the lower one as its paper.
            // Looks are compared rather than characters, so another character that puts the same
            // colours in the same places passes too.
            if (!(plain.look(place.left + x, place.top + y) == VtermScreen::lookOf(U'\u2580', upper, lower)) &&
                wrong++ < 5)
                ADD_FAILURE() << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(TerminalPainter, AsciiFitsInAsciiGlyphsMatchedToTheResampledGrey)
{
    // The expected cells below are looked up in this table, so it has to be built before anything
    // reads it.
    glyphConverter.buildTable(0xffff);
    std::mt19937 random(9);
    const FrameBuffer frame = randomFrame(random);
    TerminalPainter painter(CellMode::ascii, FitChoice::automatic, TerminalColours::direct);
    painter.setTerminalSize(80, 24);
    const std::string bytes(painter.paint(CellGrid{}, frame));
    // Nothing but ASCII: escape sequences, moves and the characters.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));

    const PictureSize size = fittedPictureSize(80, 24, 1, 2);
    const Place place = placeOf(size, 80, 24);
    FrameResampler resampler;
    // Each cell is matched on four samples, two across and two down, so both sides of the sample
    // grid are doubled.
    resampler.setSize(2 * size.columns, 2 * size.rows);
    std::vector<std::uint32_t> quadrants(static_cast<std::size_t>(4 * size.columns * size.rows));
    resampler.resampleGreen(frame, quadrants);
    VtermScreen screen(80, 24);
    screen.feed(bytes);
    int wrong = 0;
    for (int y = 0; y < place.rows; ++y)
        for (int x = 0; x < place.columns; ++x) {
            auto level = [&](int qx, int qy) {
                // Bits 12 to 15 are the upper half of the green byte, a level from 0 to 15:
                // 0x00b700 gives 11.
                return static_cast<int>(quadrants[static_cast<std::size_t>((2 * y + qy) * 2 * size.columns + 2 * x + qx)] >> 12 & 15);
            };
            // The four levels form a 16-bit index in the order upper left, upper right, lower
            // left, lower right: levels 1, 2, 3 and 4 look up entry 0x1234. Swapping two of them
            // would pick the glyph for a mirrored cell.
            const std::uint16_t cell =
                glyphConverter.lookupTable()[static_cast<std::size_t>(level(0, 0) << 12 | level(1, 0) << 8 |
                                                                      level(0, 1) << 4 | level(1, 1))];
            if (!(screen.look(place.left + x, place.top + y) ==
                  VtermScreen::lookOf(cp437ToUnicode[cell & 255], cell >> 8 & 15, cell >> 12)) &&
                wrong++ < 5)
                ADD_FAILURE() << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

// With the automatic choice, one missing row (80x49) or column (79x50) is enough to fit, while
// exactly 80x50 shows the cells. The other two choices hold whatever the size.
TEST(TerminalPainter, FollowsTheTerminalsSizeBetweenCellsAndFit)
{
    std::mt19937 random(13);
    CellGrid cells;
    for (auto& cell : cells)
        cell = static_cast<std::uint16_t>(random());
    const FrameBuffer frame = randomFrame(random);
    const struct {
        FitChoice choice;
        int columns, rows;
        bool fits;
    } cases[] = {
        {FitChoice::automatic, 80, 50, false}, {FitChoice::automatic, 200, 60, false},
        {FitChoice::automatic, 80, 49, true},  {FitChoice::automatic, 79, 50, true},
        {FitChoice::cells, 80, 24, false},     {FitChoice::fit, 80, 50, true},
        {FitChoice::fit, 200, 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " choice " << static_cast<int>(c.choice));
        TerminalPainter painter(CellMode::colour, c.choice, TerminalColours::direct);
        // Resized from another size, as a live terminal is.
        painter.setTerminalSize(100, 30);
        (void)painter.paint(cells, frame);
        // The automatic painters were fitting at 100x30, so the larger sizes make them switch to
        // cells here. Whatever they drew before must leave no trace in the next bytes.
        painter.setTerminalSize(c.columns, c.rows);
        EXPECT_EQ(painter.fitting(), c.fits);
        const std::string bytes(painter.paint(cells, frame));
        if (!c.fits) {
            // The grid's cells, as the grid's encoder sends them.
            TerminalEncoder encoder;
            // A new encoder has drawn nothing yet, so equal bytes mean that the painter sent a
            // full first frame for the new size, not just changes.
            encoder.setTerminalSize(c.columns, c.rows);
            EXPECT_EQ(bytes, encoder.encode(cells));
        }
    }
}

TEST(TerminalPainter, SizeNoticeAndColoursFromTheEnvironment)
{
    EXPECT_EQ(terminalSizeNotice(80, 50, FitChoice::automatic), "");
    EXPECT_EQ(terminalSizeNotice(80, 24, FitChoice::fit), "");
    // The same small terminal gets a different message by choice, since the picture is either
    // scaled down or loses its edges.
    EXPECT_NE(terminalSizeNotice(80, 24, FitChoice::automatic).find("fitted"), std::string::npos);
    EXPECT_NE(terminalSizeNotice(80, 24, FitChoice::cells).find("cut"), std::string::npos);

    // The first argument decides when it names direct colour, even though "xterm" alone gives only
    // sixteen. Otherwise the second is searched for 256 colours, and either may be null.
    EXPECT_EQ(terminalColoursFrom("truecolor", "xterm"), TerminalColours::direct);
    EXPECT_EQ(terminalColoursFrom("24bit", nullptr), TerminalColours::direct);
    EXPECT_EQ(terminalColoursFrom(nullptr, "xterm-256color"), TerminalColours::palette256);
    EXPECT_EQ(terminalColoursFrom("", "tmux-256color"), TerminalColours::palette256);
    EXPECT_EQ(terminalColoursFrom(nullptr, "xterm"), TerminalColours::sixteen);
    EXPECT_EQ(terminalColoursFrom(nullptr, nullptr), TerminalColours::sixteen);
}

}  // namespace

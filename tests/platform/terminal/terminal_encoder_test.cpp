#include "platform/terminal/terminal_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "vterm_screen.h"

namespace {

CellGrid randomGrid(unsigned seed)
{
    std::mt19937 random(seed);
    CellGrid grid;
    for (auto& cell : grid)
        cell = static_cast<std::uint16_t>(random());
    return grid;
}

VtermScreen::Look lookOf(std::uint16_t cell)
{
    return VtermScreen::lookOf(cp437ToUnicode[cell & 255], cell >> 8 & 15, cell >> 12);
}

// Every grid cell that fits must look as it should (the same ink in the same
// colours, whatever character brings it); every terminal cell outside the
// grid must be blank.
void expectScreenShows(const VtermScreen& screen, const CellGrid& grid, int columns, int rows)
{
    const int shownColumns = std::min(columns, frameColumns);
    const int shownRows = std::min(rows, frameRows);
    const int left = (columns - shownColumns) / 2;
    const int top = (rows - shownRows) / 2;
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int gridX = x - left, gridY = y - top;
            if (gridX < 0 || gridY < 0 || gridX >= shownColumns || gridY >= shownRows) {
                if (screen.character(x, y) != 0 && wrong++ < 5)
                    ADD_FAILURE() << "margin cell " << x << "," << y << " is not blank";
                continue;
            }
            const std::uint16_t cell = grid[gridY * frameColumns + gridX];
            const bool same = screen.look(x, y) == lookOf(cell);
            if (!same && wrong++ < 5)
                ADD_FAILURE() << "grid cell " << gridX << "," << gridY << " (0x" << std::hex << cell << std::dec
                              << ") shows U+" << std::hex << static_cast<unsigned>(screen.character(x, y))
                              << std::dec << " in " << screen.foreground(x, y) << " on "
                              << screen.background(x, y);
        }
    EXPECT_EQ(wrong, 0);
}

// How many control sequences "ESC [ digits-and-semicolons final" with one of
// the `finals` the bytes hold.
int countSequences(std::string_view bytes, std::string_view finals)
{
    int count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        count += end < bytes.size() && finals.find(bytes[end]) != std::string_view::npos;
    }
    return count;
}

std::string repeated(std::string_view text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

// Absolute and relative cursor moves; line feeds and carriage returns aside.
constexpr std::string_view cursorMove = "HGABCD";
constexpr std::string_view colourChange = "m";

struct Frame {
    const char* what;
    int columns, rows;  // the terminal's size for this frame
    int changedCells;   // how many cells change from the frame before
};

TEST(TerminalEncoder, EmulatedTerminalShowsEveryFrame)
{
    const Frame frames[] = {
        {"first frame", 80, 50, framePixels},
        {"a few cells changed", 80, 50, 9},
        {"nothing changed", 80, 50, 0},
        {"many cells changed", 80, 50, 1500},
        {"larger terminal: centred", 101, 57, 0},
        {"changes in a larger terminal", 101, 57, 40},
        {"smaller terminal: top-left part", 70, 40, 0},
        {"changes in a smaller terminal", 70, 40, 300},
        {"back to the exact size", 80, 50, 3},
    };
    TerminalEncoder encoder;
    VtermScreen screen(80, 50);
    CellGrid grid = randomGrid(1);
    std::mt19937 random(2);
    int columns = 80, rows = 50;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        if (frame.columns != columns || frame.rows != rows) {
            columns = frame.columns;
            rows = frame.rows;
            screen.resize(columns, rows);
            encoder.setTerminalSize(columns, rows);
        }
        if (frame.changedCells < framePixels)
            for (int i = 0; i < frame.changedCells; ++i)
                grid[random() % framePixels] = static_cast<std::uint16_t>(random());
        screen.feed(encoder.encode(grid));
        expectScreenShows(screen, grid, columns, rows);
    }
}

TEST(TerminalEncoder, UnchangedFrameOnlyHidesTheCursor)
{
    TerminalEncoder encoder;
    const CellGrid grid = randomGrid(3);
    encoder.encode(grid);
    EXPECT_EQ(encoder.encode(grid), "\x1b[?25l");
}

TEST(TerminalEncoder, FullFrameIsOneSynchronizedUpdate)
{
    TerminalEncoder encoder;
    const std::string_view bytes = encoder.encode(randomGrid(4));
    EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
    EXPECT_TRUE(bytes.ends_with("\x1b[?25l\x1b[?2026l"));
    // The tab stops every eight columns first, then one move to the top-left
    // corner; every later row is reached by a line feed and a carriage return.
    const std::string tabStops = "\r\x1b[3g" + repeated("\x1b[8C\x1bH", frameColumns / 8 - 1);
    ASSERT_NE(bytes.find(tabStops), std::string_view::npos);
    EXPECT_EQ(countSequences(bytes.substr(bytes.find(tabStops) + tabStops.size()), cursorMove), 1);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), frameRows - 1);
}

// Cells made in console attribute order: character, ink, paper.
constexpr std::uint16_t cellOf(int character, int foreground, int background)
{
    return static_cast<std::uint16_t>(character | foreground << 8 | background << 12);
}

constexpr int lightShade = 176, mediumShade = 177, darkShade = 178, fullBlock = 219;

TEST(TerminalEncoder, EveryWayOfShowingALookCountsTheSame)
{
    // The screen is filled with a light shade in blue on red; then one cell
    // becomes `next`. The terminal holds blue and red, in one order or the
    // other, when it does.
    constexpr std::uint16_t before = cellOf(lightShade, 1, 4);
    const struct {
        const char* what;
        std::uint16_t next;
        int colourChanges;  // -1: nothing at all is sent
    } cases[] = {
        {"a dark shade in the colours swapped is the same look", cellOf(darkShade, 4, 1), -1},
        {"a dark shade in the same colours: no colour change", cellOf(darkShade, 1, 4), 0},
        {"a medium shade in the colours swapped: no colour change", cellOf(mediumShade, 4, 1), 0},
        {"a full block in the paper colour: no colour change", cellOf(fullBlock, 4, 7), 0},
        {"a space on the ink colour: no colour change", cellOf(' ', 12, 1), 0},
        {"a letter in one colour on itself is that colour", cellOf('Q', 4, 4), 0},
        {"code 0 on the ink colour is a blank", cellOf(0, 9, 1), 0},
        {"new colours both at once: one code", cellOf(lightShade, 2, 3), 1},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        TerminalEncoder encoder;
        VtermScreen screen(80, 50);
        CellGrid grid;
        grid.fill(before);
        screen.feed(encoder.encode(grid));
        grid[100] = change.next;
        const std::string_view bytes = encoder.encode(grid);
        screen.feed(bytes);
        expectScreenShows(screen, grid, 80, 50);
        if (change.colourChanges < 0) {
            EXPECT_EQ(bytes, "\x1b[?25l");
            continue;
        }
        EXPECT_EQ(countSequences(bytes, colourChange), change.colourChanges);
        // Blue on red, red on blue or a single colour: no code names a third.
        if (change.colourChanges == 0) {
            EXPECT_EQ(countSequences(bytes, cursorMove), 1);
        }
    }
}

TEST(TerminalEncoder, MovesAndColoursOnlyWhereTheyAreCheapest)
{
    constexpr std::uint16_t paper = cellOf(' ', 0, 1);  // blank blue
    constexpr std::uint16_t letter = cellOf('Q', 15, 1);
    const struct {
        const char* what;
        std::vector<int> changed;  // cells that become `letter`
        std::string_view expected;  // the bytes between the update's bounds
    } cases[] = {
        {"a run: one move, one colour code", {500, 501, 502}, "\x1b[7;21H\x1b[97mQQQ"},
        {"a one-cell gap of blank paper is printed again", {500, 502}, "\x1b[7;21H\x1b[97mQ Q"},
        {"a wide gap is stepped over", {500, 510}, "\x1b[7;21H\x1b[97mQ\x1b[9CQ"},
        {"a gap across two tab stops: two tabs and a blank printed again", {500, 513},
         "\x1b[7;21H\x1b[97mQ\t\t Q"},
        {"from the left edge to a tab stop: a tab", {480, 488}, "\x1b[7H\x1b[97mQ\tQ"},
        {"the next row by a line feed", {500, 581}, "\x1b[7;21H\x1b[97mQ\nQ"},
        {"the start of the next row: line feed and carriage return", {500, 560}, "\x1b[7;21H\x1b[97mQ\n\rQ"},
        {"a row below, a little to the left: backspaces", {500, 579}, "\x1b[7;21H\x1b[97mQ\n\b\bQ"},
        {"a row below, a little to the right: the blanks between printed again", {500, 583},
         "\x1b[7;21H\x1b[97mQ\n  Q"},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        TerminalEncoder encoder;
        VtermScreen screen(80, 50);
        CellGrid grid;
        grid.fill(paper);
        screen.feed(encoder.encode(grid));
        for (const int cell : change.changed)
            grid[cell] = letter;
        const std::string_view bytes = encoder.encode(grid);
        screen.feed(bytes);
        expectScreenShows(screen, grid, 80, 50);
        EXPECT_EQ(bytes, std::string("\x1b[?2026h") + std::string(change.expected) + "\x1b[?25l\x1b[?2026l");
    }
}

// Grids from a few characters and colours meet every way of writing a look,
// in every order, at every terminal size: the screen must always show them.
TEST(TerminalEncoder, RandomLooksShowRightThroughManyFrames)
{
    constexpr int characters[] = {0, ' ', 'A', lightShade, mediumShade, darkShade, fullBlock};
    constexpr int colours[] = {0, 1, 4, 9, 15};
    const struct {
        int columns, rows;
    } sizes[] = {{80, 50}, {83, 52}, {70, 40}};
    std::mt19937 random(11);
    auto randomCell = [&] {
        return cellOf(characters[random() % std::size(characters)], colours[random() % std::size(colours)],
                      colours[random() % std::size(colours)]);
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
        TerminalEncoder encoder;
        encoder.setTerminalSize(size.columns, size.rows);
        VtermScreen screen(size.columns, size.rows);
        CellGrid grid;
        for (auto& cell : grid)
            cell = randomCell();
        for (int frame = 0; frame < 30; ++frame) {
            // From a few scattered cells to nearly all of them.
            const int changes = 1 << (frame % 13);
            for (int i = 0; i < changes; ++i)
                grid[random() % framePixels] = randomCell();
            screen.feed(encoder.encode(grid));
            expectScreenShows(screen, grid, size.columns, size.rows);
            if (HasFailure())
                return;
        }
    }
}

TEST(TerminalEncoder, RedrawAllClearsAndDrawsEverything)
{
    TerminalEncoder encoder;
    VtermScreen screen(80, 50);
    const CellGrid grid = randomGrid(5);
    screen.feed(encoder.encode(grid));
    // Something else disturbed the screen and left tab stops of its own.
    screen.feed("\x1b[2J\x1b[3g\x1b[5G\x1bH\x1b[13G\x1bH");
    encoder.redrawAll();
    screen.feed(encoder.encode(grid));
    expectScreenShows(screen, grid, 80, 50);

    // The next changes step by tabs to the encoder's own stops.
    CellGrid next = grid;
    next[0] ^= 0x0100;
    next[16] ^= 0x0100;
    const std::string_view bytes = encoder.encode(next);
    EXPECT_NE(bytes.find('\t'), std::string_view::npos);
    screen.feed(bytes);
    expectScreenShows(screen, next, 80, 50);
}

}  // namespace

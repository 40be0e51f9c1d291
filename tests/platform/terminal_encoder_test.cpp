/*
 * Encodes cell grids into terminal bytes and checks them in two ways: by feeding them to an
 * emulated terminal and reading each cell back, and by counting the escape sequences they contain.
 * The encoder sends only what differs from the frame before, so the order of calls matters: most
 * tests encode one grid first and judge the next output against it. Encoder and screen must be
 * told of the same size changes and receive the same frames, or the comparison means nothing.
 */
#include "platform/terminal_encoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "text/code_page.h"
#include "vterm_screen.h"

namespace {

// Random 16-bit values cover characters, inks and papers alike, and the fixed seed makes a failure
// repeatable.
CellGrid randomGrid(unsigned seed)
{
    std::mt19937 random(seed);
    CellGrid grid;
    for (auto& cell : grid)
        cell = static_cast<std::uint16_t>(random());
    return grid;
}

// Every grid cell that fits must read back with its character and both
// colours; every terminal cell outside the grid must be blank.
void expectScreenShows(const VtermScreen& screen, const CellGrid& grid, int columns, int rows)
{
    // A larger terminal centres the grid and a smaller one shows its top-left part: 101x57 gives
    // left 10 and top 3, while 70x40 gives 0 for both and cuts the rest.
    const int shownColumns = std::min(columns, frameColumns);
    const int shownRows = std::min(rows, frameRows);
    const int left = (columns - shownColumns) / 2;
    const int top = (rows - shownRows) / 2;
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int gridX = x - left, gridY = y - top;
            if (gridX < 0 || gridY < 0 || gridX >= shownColumns || gridY >= shownRows) {
                // A blank cell reads back as character 0. The count goes up for each wrong cell,
                // but only the first five are described.
                if (screen.character(x, y) != 0 && wrong++ < 5)
                    ADD_FAILURE() << "margin cell " << x << "," << y << " is not blank";
                continue;
            }
            const std::uint16_t cell = grid[gridY * frameColumns + gridX];
            // The low byte is the character, the next four bits the ink and the top four the
            // paper: 0x1f41 must read back as 'A' in 15 on 1.
            const bool same = screen.character(x, y) == cp437ToUnicode[cell & 255] &&
                              screen.foreground(x, y) == (cell >> 8 & 15) &&
                              screen.background(x, y) == cell >> 12;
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
        // The cast is needed because isdigit is undefined for negative char values. A private
        // sequence such as ESC [ ? 25 l stops the scan at its question mark, which is none of the
        // finals, so it is not counted.
        while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        // A sequence cut off by the end of the bytes has no final and adds nothing.
        count += end < bytes.size() && finals.find(bytes[end]) != std::string_view::npos;
    }
    return count;
}

// H places the cursor absolutely and C steps it to the right; other moves would go uncounted.
constexpr std::string_view cursorMove = "HC";
constexpr std::string_view colourChange = "m";

struct Frame {
    const char* what;
    int columns, rows;  // the terminal's size for this frame
    int changedCells;   // how many cells change from the frame before
};

// One encoder and one screen live through all the frames, so an error in what the encoder believes
// is on the screen shows up in a later frame. The frames with a new size and no changed cells
// check that the resize alone brings a full picture.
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
        // The first frame keeps the random grid as it is. In the others a cell may be drawn twice
        // or get its old value, so changedCells is an upper limit.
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
    // Only there to make the encoder remember the grid; its bytes are not needed.
    encoder.encode(grid);
    EXPECT_EQ(encoder.encode(grid), "\x1b[?25l");
}

TEST(TerminalEncoder, FullFrameIsOneSynchronizedUpdate)
{
    TerminalEncoder encoder;
    const std::string_view bytes = encoder.encode(randomGrid(4));
    EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
    EXPECT_TRUE(bytes.ends_with("\x1b[?25l\x1b[?2026l"));
    // One move to the start of each row, none within a row.
    EXPECT_EQ(countSequences(bytes, cursorMove), frameRows);
}

TEST(TerminalEncoder, ColoursAndMovesOnlyWhereNeeded)
{
    TerminalEncoder encoder;
    CellGrid grid;
    // Afterwards the terminal is left in white on blue, which is what lets the next run of cells
    // do without a colour code.
    grid.fill(0x1f41);  // 'A', white on blue
    encoder.encode(grid);

    // A run of neighbours in the same colours: one move, no colour code.
    for (int i = 500; i < 510; ++i)
        grid[i] = 0x1f42;
    std::string_view bytes = encoder.encode(grid);
    EXPECT_EQ(countSequences(bytes, cursorMove), 1);
    EXPECT_EQ(countSequences(bytes, colourChange), 0);

    // Two cells with a gap: a second move; a new foreground only.
    grid[600] = 0x1e43;
    // Cells 600 and 605 are columns 40 and 45 of row 7, with four unchanged cells between. The
    // paper stays 1 and the ink goes from 15 to 14 once, which the second cell inherits.
    grid[605] = 0x1e43;
    bytes = encoder.encode(grid);
    EXPECT_EQ(countSequences(bytes, cursorMove), 2);
    EXPECT_EQ(countSequences(bytes, colourChange), 1);
    // Console colours keep red in bit 2 and blue in bit 0, ANSI the other way round: 14 is 8 + 6,
    // and 6 turned round is 3, so the bright code is 90 + 3.
    EXPECT_NE(bytes.find("\x1b[93m"), std::string_view::npos);  // yellow is bright ANSI 3
}

TEST(TerminalEncoder, RedrawAllClearsAndDrawsEverything)
{
    TerminalEncoder encoder;
    VtermScreen screen(80, 50);
    const CellGrid grid = randomGrid(5);
    screen.feed(encoder.encode(grid));
    screen.feed("\x1b[2J");  // something else disturbed the screen
    // The grid is the same as before, so without this call the encoder would send no cells and the
    // cleared screen would stay empty.
    encoder.redrawAll();
    screen.feed(encoder.encode(grid));
    expectScreenShows(screen, grid, 80, 50);
}

}  // namespace

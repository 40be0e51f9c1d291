/*
 * Runs the console code against a pseudo-terminal and feeds what it writes to an emulated screen,
 * so that tests compare what a user would see. Control goes from attachConsole to setupConsole,
 * then to presentCells or the key functions, and back through restoreConsole; the order matters,
 * since the terminal stays in line mode until setup. The grid and the frame buffer are globals
 * that the tests fill themselves. Resizes are played by changing the terminal's size and raising
 * SIGWINCH.
 */
#include "platform/terminal/console.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/ioctl.h>

#include "core/frame.h"
#include "platform/terminal/keyboard.h"
#include "pseudo_terminal.h"
#include "text/code_page.h"
#include "vterm_screen.h"

namespace {

bool sameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A fixed seed gives the same grid on every run. The low 16 bits of each number are kept, so
// characters and both colours vary over their full ranges.
void fillGrid(unsigned seed)
{
    std::mt19937 random(seed);
    for (auto& cell : cellGrid)
        cell = static_cast<std::uint16_t>(random());
}

bool gridShownAt(const VtermScreen& screen, int left, int top)
{
    for (int y = 0; y < frameRows; ++y)
        for (int x = 0; x < frameColumns; ++x) {
            // A cell of 0x1e41 must show character 0x41 with foreground 14 and background 1.
            const std::uint16_t cell = cellGrid[y * frameColumns + x];
            if (!(screen.look(left + x, top + y) ==
                  VtermScreen::lookOf(cp437ToUnicode[cell & 255], cell >> 8 & 15, cell >> 12)))
                return false;
        }
    return true;
}

// The show's console on a pseudo-terminal, given back at the end of each test.
class ConsoleOnTerminal : public testing::Test {
protected:
    ConsoleOnTerminal() : pty(80, 50) { tcgetattr(pty.terminal, &userModes); }
    ~ConsoleOnTerminal() override
    {
        // Restoring comes before detaching, while the console still has the terminal; pty outlives
        // this body because members are destroyed after it. A test may have restored already, so a
        // second call must do no harm.
        restoreConsole();
        attachConsole(-1);
    }

    PseudoTerminal pty;
    termios userModes{};
    VtermScreen screen{80, 50};
};

TEST_F(ConsoleOnTerminal, TakesTheTerminalOverAndGivesItBackAsItWas)
{
    attachConsole(pty.terminal);
    setupConsole();
    termios modes{};
    tcgetattr(pty.terminal, &modes);
    EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(modes.c_lflag & ISIG);  // Ctrl-C stays a signal
    EXPECT_FALSE(modes.c_iflag & IXON);  // Ctrl-S must not freeze the show
    EXPECT_FALSE(modes.c_oflag & OPOST);  // a line feed only goes down

    screen.feed(pty.output());
    EXPECT_TRUE(screen.alternateScreen);
    EXPECT_FALSE(screen.cursorVisible);
    EXPECT_EQ(screen.title, "Zarnapoffle");

    fillGrid(7);
    EXPECT_TRUE(presentCells(cellGrid, frameBuffer));
    setShowTitle();
    screen.feed(pty.output());
    EXPECT_TRUE(gridShownAt(screen, 0, 0));
    EXPECT_EQ(screen.title, "Quorvalenti - Alt+Enter please");

    restoreConsole();
    const std::string goodbye = pty.output();
    screen.feed(goodbye);
    EXPECT_FALSE(screen.alternateScreen);
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_NE(goodbye.find("\x1b[23;0t"), std::string::npos);  // the user's title back
    tcgetattr(pty.terminal, &modes);
    EXPECT_TRUE(sameModes(modes, userModes));

    // Auto-wrap is back on: the 81st character lands on the next row.
    screen.feed("\x1b[1;1H" + std::string(81, 'w'));
    // With wrapping still off, it would overwrite the last column of the first row and never reach
    // this cell.
    EXPECT_EQ(screen.character(0, 1), U'w');
}

TEST_F(ConsoleOnTerminal, ResizedTerminalGetsTheGridCentredAndWhole)
{
    attachConsole(pty.terminal);
    setupConsole();
    fillGrid(8);
    presentCells(cellGrid, frameBuffer);
    screen.feed(pty.output());

    winsize larger{};
    larger.ws_col = 100;
    larger.ws_row = 60;
    // The new size is in place before the signal announces it. 100x60 leaves (100 - 80) / 2 = 10
    // columns to the left of the grid and (60 - 50) / 2 = 5 rows above it.
    ioctl(pty.controller, TIOCSWINSZ, &larger);
    screen.resize(100, 60);
    raise(SIGWINCH);  // the kernel tells only the terminal's own session
    presentCells(cellGrid, frameBuffer);
    screen.feed(pty.output());
    EXPECT_TRUE(gridShownAt(screen, 10, 5));
}

// The picture's cells in 24-bit colours, as fit mode draws them: their
// bounding box, empty when there are none.
struct Box {
    // The starting values lie beyond any screen here, so the first cell found replaces all four;
    // right staying at -1 marks an empty box.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box trueColourBox(const VtermScreen& screen, int columns, int rows)
{
    Box box;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const long upper = screen.halves(x, y).upper;
            if (upper >= 0 && upper < VtermScreen::paletteColour) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    return box;
}

TEST_F(ConsoleOnTerminal, ResizesSwitchBetweenTheGridAndTheFittedPicture)
{
    // The variable matters only while the console is chosen and set up; it is removed again so
    // that later tests do not inherit it.
    setenv("COLORTERM", "truecolor", 1);
    chooseConsoleLook(CellMode::colour, FitChoice::automatic);
    attachConsole(pty.terminal);
    setupConsole();
    unsetenv("COLORTERM");
    fillGrid(9);
    std::mt19937 random(4);
    for (auto& pixel : frameBuffer)
        pixel = random() & 0xffffff;
    auto resize = [&](int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(pty.controller, TIOCSWINSZ, &size);
        screen.resize(columns, rows);
        raise(SIGWINCH);
    };
    // A storm: many sizes, some with a frame between them, none lost.
    for (int i = 0; i < 60; ++i) {
        // Sizes run from 20 to 159 columns and 10 to 69 rows, on both sides of 80x50. The screen
        // is fed nothing here; it gets this output together with the first size below.
        resize(20 + static_cast<int>(random() % 140), 10 + static_cast<int>(random() % 60));
        if (i % 3 == 0) {
            EXPECT_TRUE(presentCells(cellGrid, frameBuffer));
        }
    }
    // The plain grid needs at least 80x50 cells: 79x50 lacks a single column and 120x30 has too
    // few rows, so both get the fitted picture.
    const struct {
        int columns, rows;
        bool fitted;
    } sizes[] = {{80, 24, true}, {100, 60, false}, {120, 30, true}, {80, 50, false}, {79, 50, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
        resize(size.columns, size.rows);
        EXPECT_TRUE(presentCells(cellGrid, frameBuffer));
        screen.feed(pty.output());
        const Box box = trueColourBox(screen, size.columns, size.rows);
        if (!size.fitted) {
            EXPECT_EQ(box.right, -1) << "a half block left over";
            EXPECT_TRUE(gridShownAt(screen, (size.columns - frameColumns) / 2, (size.rows - frameRows) / 2));
            continue;
        }
        const PictureSize picture = fittedPictureSize(size.columns, size.rows, 1, 2);
        EXPECT_EQ(box.left, (size.columns - picture.columns) / 2);
        EXPECT_EQ(box.top, (size.rows - picture.rows) / 2);
        EXPECT_EQ(box.right - box.left + 1, picture.columns);
        EXPECT_EQ(box.bottom - box.top + 1, picture.rows);
    }
    chooseConsoleLook(CellMode::colour, FitChoice::automatic);
}

TEST_F(ConsoleOnTerminal, EscapeAloneEndsOtherKeysDoNot)
{
    attachConsole(pty.terminal);
    setupConsole();
    const struct {
        const char* what;
        std::string_view keys;
        bool escape;
    } cases[] = {
        {"up arrow", "\x1b[A", false},
        {"F1", "\x1bOP", false},
        {"letters and Enter", "qx\r", false},
        {"Escape", "\x1b", true},
        {"Escape after a key", "a\x1b", true},
    };
    for (const auto& input : cases) {
        SCOPED_TRACE(input.what);
        pty.type(input.keys);
        // Typed bytes have to cross the pseudo-terminal first, or escapePressed could look too
        // early.
        pty.waitUntilReadable();
        EXPECT_EQ(escapePressed(), input.escape);
        EXPECT_FALSE(escapePressed());  // consumed
    }
}

TEST_F(ConsoleOnTerminal, WaitingForTheNextFrameEndsWhenAKeyComes)
{
    attachConsole(pty.terminal);
    setupConsole();
    // Far enough away that only a key can end the wait before it.
    const PaceClock::time_point farAway = PaceClock::now() + std::chrono::seconds(20);
    pty.type("\x1b");
    pty.waitUntilReadable();
    // The key is already there when the wait begins and must end it early. It must also stay
    // unread, because escapePressed still has to find it.
    waitForKey(farAway);
    EXPECT_LT(PaceClock::now(), farAway);
    EXPECT_TRUE(escapePressed());

    // Nothing typed: the wait lasts until the time given.
    const PaceClock::time_point soon = PaceClock::now() + std::chrono::milliseconds(5);
    waitForKey(soon);
    EXPECT_GE(PaceClock::now(), soon);
}

TEST_F(ConsoleOnTerminal, EscapeTypedDuringLoadingIsNotLost)
{
    attachConsole(pty.terminal);
    pty.type("\x1b");  // still in line mode: held back until Enter
    ASSERT_TRUE(pty.waitFor("^[", 1000));  // echoed: the line discipline has it
    // Setup must change the modes without discarding input; a flushing change such as TCSAFLUSH
    // would drop the key.
    setupConsole();
    pty.waitUntilReadable();
    EXPECT_TRUE(escapePressed());
}

// Without the fixture there is no pseudo-terminal, and -1 stands for having none. Setup and
// restore must cope with that, and presentCells reports by false that nothing was shown.
TEST(Console, WithoutATerminalNothingIsShown)
{
    attachConsole(-1);
    setupConsole();
    EXPECT_FALSE(presentCells(cellGrid, frameBuffer));
    EXPECT_FALSE(escapePressed());
    restoreConsole();
}

}  // namespace

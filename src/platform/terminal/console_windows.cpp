// The show's screen on Windows: a console screen buffer of its own, 80x50,
// made active for the show and written whole, one call a frame, with the
// characters and attributes of the cells as they are. The user's buffer,
// title, font and input mode come back however the show ends: restoreConsole
// at the end and at exit, the ending handler after a crash.
#include "platform/terminal/console.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/process_signals.h"
#include "platform/surfaces/presenter.h"
#include "text/code_page.h"

namespace {

// The user's screen buffer (the active one when the program started), and
// the show's.
HANDLE userOutput = INVALID_HANDLE_VALUE;
HANDLE showBuffer = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;

// What is given back; each flag says the matching value was saved.
bool inputHeld = false;
DWORD userInputMode = 0;
bool haveTitle = false;
std::array<wchar_t, 1024> userTitle{};
bool haveFont = false;
CONSOLE_FONT_INFOEX userFont{};
volatile LONG screenTaken = 0;

// Where the grid goes in the show's buffer: centred in a larger window, its
// top-left part in a smaller one, as in a terminal.
SMALL_RECT target{0, 0, frameColumns - 1, frameRows - 1};

// Written every frame, made once: no allocation per frame.
std::array<CHAR_INFO, frameColumns * frameRows> records{};

// The shade and block characters, and the rest of code page 437, as the
// console's wide characters.
const std::array<wchar_t, 256>& wideCharacters()
{
    static const std::array<wchar_t, 256> table = [] {
        std::array<wchar_t, 256> wide{};
        for (std::size_t code = 0; code < wide.size(); ++code)
            wide[code] = static_cast<wchar_t>(cp437ToUnicode[code]);
        return wide;
    }();
    return table;
}

HANDLE openDevice(const wchar_t* name)
{
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

std::wstring widened(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// The window's size in cells.
bool windowSize(HANDLE buffer, int& columns, int& rows)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return false;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return true;
}

// The 8x12 raster font, where the console offers it: a console window on
// the screen with a font of its own (the classic console). A terminal that
// hosts the console keeps its own font; a console drawn on a Unix terminal
// by Wine has a hidden window and a font without a size, and its host
// crashes when asked to change it.
void useRasterFont()
{
    const HWND window = GetConsoleWindow();
    if (!window || !IsWindowVisible(window))
        return;
    userFont.cbSize = sizeof userFont;
    haveFont = GetCurrentConsoleFontEx(userOutput, FALSE, &userFont) != 0 && userFont.dwFontSize.Y > 0;
    if (!haveFont)
        return;
    CONSOLE_FONT_INFOEX raster{};
    raster.cbSize = sizeof raster;
    raster.dwFontSize = {8, 12};
    raster.FontFamily = FF_MODERN | FIXED_PITCH;
    raster.FontWeight = FW_NORMAL;
    std::wcscpy(raster.FaceName, L"Terminal");
    SetCurrentConsoleFontEx(showBuffer, FALSE, &raster);
}

// 80x50, window and buffer: a window may not be larger than its buffer, so
// the window shrinks first and grows last.
void sizeTo80x50()
{
    const SMALL_RECT grid{0, 0, frameColumns - 1, frameRows - 1};
    SetConsoleWindowInfo(showBuffer, TRUE, &grid);
    SetConsoleScreenBufferSize(showBuffer, COORD{frameColumns, frameRows});
    SetConsoleWindowInfo(showBuffer, TRUE, &grid);
}

// Where the grid goes in the window the show's buffer ended up with.
void placeGrid()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(showBuffer, &info))
        return;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int shownColumns = std::min(columns, frameColumns);
    const int shownRows = std::min(rows, frameRows);
    const int left = info.srWindow.Left + (columns - shownColumns) / 2;
    const int top = info.srWindow.Top + (rows - shownRows) / 2;
    target = {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + shownColumns - 1),
              static_cast<SHORT>(top + shownRows - 1)};
}

void hideCursor()
{
    const CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(showBuffer, &hidden);
}

// Everything back as it was found. Also run after a crash: console calls only.
void giveConsoleBack()
{
    if (InterlockedExchange(&screenTaken, 0)) {
        SetConsoleActiveScreenBuffer(userOutput);
        if (haveFont)
            SetCurrentConsoleFontEx(userOutput, FALSE, &userFont);
        if (haveTitle)
            SetConsoleTitleW(userTitle.data());
    }
    if (inputHeld) {
        inputHeld = false;
        // Keys still unread belong to the show, not to the shell.
        FlushConsoleInputBuffer(input);
        SetConsoleMode(input, userInputMode);
    }
}

void armGiveBack()
{
    static bool armed = false;
    if (armed)
        return;
    armed = true;
    atEndingSignal(giveConsoleBack);
    // Whoever calls exit() leaves the console as it was too.
    std::atexit(restoreConsole);
}

}  // namespace

bool openConsole()
{
    if (userOutput != INVALID_HANDLE_VALUE)
        return true;
    // The active screen buffer of the console the process is attached to;
    // none when it was started without one (detached, or its output only
    // redirected to files does not matter: CONOUT$ is the console itself).
    userOutput = openDevice(L"CONOUT$");
    if (userOutput == INVALID_HANDLE_VALUE)
        return false;
    input = openDevice(L"CONIN$");
    return true;
}

// A console has no descriptor: the handles above stand for it.
void attachConsole(int) {}

// The console's buffer is made 80x50: the grid's cells are shown.
void chooseConsoleLook(CellMode, FitChoice) {}

int consoleFd()
{
    return userOutput == INVALID_HANDLE_VALUE ? -1 : 0;
}

std::string consoleUnfit()
{
    return {};
}

std::string consoleCharsetWarning()
{
    // Cells are written as wide characters: no code page is involved.
    return {};
}

std::string consoleSizeWarning()
{
    if (userOutput == INVALID_HANDLE_VALUE)
        return {};
    int columns = 0, rows = 0;
    if (!windowSize(userOutput, columns, rows))
        return {};
    // A window that can grow to 80x50 (on this screen, in the raster font)
    // will.
    const COORD largest = GetLargestConsoleWindowSize(userOutput);
    if ((columns >= frameColumns && rows >= frameRows) || (largest.X >= frameColumns && largest.Y >= frameRows))
        return {};
    return "this terminal has " + std::to_string(columns) + "x" + std::to_string(rows) + " cells; the show needs " +
           std::to_string(frameColumns) + "x" + std::to_string(frameRows) + " and will be cut";
}

void holdConsoleInput()
{
    if (input == INVALID_HANDLE_VALUE || inputHeld)
        return;
    armGiveBack();
    if (!GetConsoleMode(input, &userInputMode))
        return;
    // No line editing and no echo; Ctrl-C stays the console's break event.
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
    inputHeld = true;
}

void setupConsole(bool (*)())
{
    if (userOutput == INVALID_HANDLE_VALUE)
        return;
    holdConsoleInput();
    // An empty title reads as a failure with no error: it is given back too.
    SetLastError(ERROR_SUCCESS);
    haveTitle = GetConsoleTitleW(userTitle.data(), static_cast<DWORD>(userTitle.size())) != 0 ||
                GetLastError() == ERROR_SUCCESS;
    showBuffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (showBuffer == INVALID_HANDLE_VALUE)
        return;
    screenTaken = 1;
    SetConsoleActiveScreenBuffer(showBuffer);
    // No processing, no wrapping: cells are shown as written.
    SetConsoleMode(showBuffer, 0);
    SetConsoleTitleW(widened(titleDuringSetUp).c_str());
    useRasterFont();
    sizeTo80x50();
    if (const HWND window = GetConsoleWindow(); window && IsWindowVisible(window))
        ShowWindow(window, SW_MAXIMIZE);
    placeGrid();
    hideCursor();
}

void setShowTitle()
{
    if (screenTaken)
        SetConsoleTitleW(widened(titleOfTheShow).c_str());
}

bool presentCells(const CellGrid& cells, const FrameBuffer&)
{
    if (!screenTaken)
        return false;
    const std::array<wchar_t, 256>& wide = wideCharacters();
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Char.UnicodeChar = wide[cells[i] & 0xFF];
        records[i].Attributes = static_cast<WORD>(cells[i] >> 8);
    }
    SMALL_RECT region = target;
    const bool written =
        WriteConsoleOutputW(showBuffer, records.data(), COORD{frameColumns, frameRows}, COORD{0, 0}, &region) != 0;
    // Every frame: whatever showed the cursor meanwhile, it goes again.
    hideCursor();
    return written;
}

void restoreConsole()
{
    giveConsoleBack();
}

// The show's screen on Windows, drawn one of two ways, chosen per console:
//   - console calls: a console screen buffer of its own, made 80x50, active
//     for the show and written whole, one call a frame, with the characters
//     and attributes of the cells as they are. That is the classic console
//     window, where the buffer, the raster font and maximising take effect;
//   - escape sequences, as on a Unix terminal and by the same painter: where
//     the console is a pseudo console (a terminal hosts it, and ignores the
//     calls that size it) or its buffer cannot be made 80x50. The alternate
//     screen of the user's own buffer, the picture fitted when smaller.
// Where the console refuses escape sequences, the console calls draw the
// picture fitted, in half blocks and the 16 attributes.
// The user's buffer, modes, title, font and input mode come back however the
// show ends: restoreConsole at the end and at exit, the ending handler after
// a crash.
#include "platform/terminal/console.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process_signals.h"
#include "platform/surfaces/presenter.h"
#include "text/code_page.h"

namespace {

// The user's screen buffer (the active one when the program started), and
// the show's.
HANDLE userOutput = INVALID_HANDLE_VALUE;
HANDLE showBuffer = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;

enum class Output {
    consoleCalls,  // the show's buffer, written cell by cell
    escapes,       // the user's buffer, sent escape sequences
};
Output output = Output::consoleCalls;
std::optional<TerminalPainter> painter;
// What the show looks like; chosen before it is set up.
CellMode lookMode = CellMode::colour;
FitChoice lookFit = FitChoice::automatic;
// The window size the painter was last given.
int paintedColumns = -1;
int paintedRows = -1;

// Sent around the show on the escape-sequence path: the alternate screen,
// auto-wrap off, cursor hidden; and back, ending a synchronized update a
// crash may have left open. The title comes back by a console call.
constexpr std::string_view takeOver = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr wchar_t giveBack[] = L"\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What is given back; each flag says the matching value was saved.
bool inputHeld = false;
DWORD userInputMode = 0;
bool haveOutputMode = false;
DWORD userOutputMode = 0;
bool haveTitle = false;
std::array<wchar_t, 1024> userTitle{};
bool haveFont = false;
CONSOLE_FONT_INFOEX userFont{};
volatile LONG screenTaken = 0;

// Where the picture goes in the show's buffer: the fitted picture, or the
// grid centred in a larger window and its top-left part in a smaller one,
// as in a terminal.
SMALL_RECT target{0, 0, frameColumns - 1, frameRows - 1};

// Written every frame, made once: no allocation per frame.
std::array<CHAR_INFO, frameColumns * frameRows> records{};
// The escape sequences as wide characters; grows to the largest frame's.
std::vector<wchar_t> wideBytes;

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

// A console a terminal hosts (Windows Terminal says so in the environment,
// others by the console's window: a stand-in, or none).
bool pseudoConsole()
{
    if (std::getenv("WT_SESSION"))
        return true;
    const HWND window = GetConsoleWindow();
    if (!window)
        return true;
    std::array<wchar_t, 64> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return std::wcscmp(name.data(), L"PseudoConsoleWindow") == 0;
}

bool holdsGrid(int columns, int rows)
{
    return columns >= frameColumns && rows >= frameRows;
}

// Sends UTF-8 bytes to the console as its wide characters: no code page
// is involved.
bool writeEscapes(std::string_view bytes)
{
    if (wideBytes.size() < bytes.size())
        wideBytes.resize(bytes.size());
    const int count = bytes.empty() ? 0
                                    : MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                          wideBytes.data(), static_cast<int>(wideBytes.size()));
    const wchar_t* next = wideBytes.data();
    for (DWORD left = static_cast<DWORD>(count); left > 0;) {
        DWORD written = 0;
        if (!WriteConsoleW(userOutput, next, left, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

void sendTitle(std::string_view title)
{
    std::string text = "\x1b]0;";
    text += title;
    text += '\a';
    writeEscapes(text);
}

// Where the picture goes in the window the show's buffer has: the fitted
// picture, or as much of the grid as fits, centred.
void placePicture()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(showBuffer, &info))
        return;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const PictureSize picture = painter->fitting() ? painter->pictureSize()
                                                   : PictureSize{std::min(columns, frameColumns),
                                                                 std::min(rows, frameRows)};
    const int left = info.srWindow.Left + (columns - picture.columns) / 2;
    const int top = info.srWindow.Top + (rows - picture.rows) / 2;
    target = {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + picture.columns - 1),
              static_cast<SHORT>(top + picture.rows - 1)};
}

// Blank, in the show's black, where a picture of another size stood.
void clearShowBuffer()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(showBuffer, &info))
        return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(showBuffer, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(showBuffer, 0x07, cells, COORD{0, 0}, &done);
}

// The painter follows the window's size, checked every frame: a console
// tells of a resize only to those who read its input's window events.
void followWindow()
{
    int columns = 0, rows = 0;
    if (!windowSize(output == Output::escapes ? userOutput : showBuffer, columns, rows) ||
        (columns == paintedColumns && rows == paintedRows))
        return;
    paintedColumns = columns;
    paintedRows = rows;
    painter->setTerminalSize(columns, rows);
    if (output == Output::consoleCalls) {
        clearShowBuffer();
        placePicture();
    }
}

void hideCursor()
{
    const CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(showBuffer, &hidden);
}

// The show's own buffer, active, 80x50 where the console lets it be.
bool takeShowBuffer()
{
    showBuffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (showBuffer == INVALID_HANDLE_VALUE)
        return false;
    output = Output::consoleCalls;
    screenTaken = 1;
    SetConsoleActiveScreenBuffer(showBuffer);
    // No processing, no wrapping: cells are shown as written.
    SetConsoleMode(showBuffer, 0);
    SetConsoleTitleW(widened(titleDuringSetUp).c_str());
    useRasterFont();
    sizeTo80x50();
    if (const HWND window = GetConsoleWindow(); window && IsWindowVisible(window))
        ShowWindow(window, SW_MAXIMIZE);
    return true;
}

// The user's buffer and font again, for the other path.
void dropShowBuffer()
{
    screenTaken = 0;
    SetConsoleActiveScreenBuffer(userOutput);
    if (std::exchange(haveFont, false))
        SetCurrentConsoleFontEx(userOutput, FALSE, &userFont);
    CloseHandle(std::exchange(showBuffer, INVALID_HANDLE_VALUE));
}

void drawByConsoleCalls()
{
    // The 16 attributes are all a buffer's cells have.
    painter.emplace(lookMode, lookFit, TerminalColours::sixteen);
    paintedColumns = paintedRows = -1;
    followWindow();
    hideCursor();
}

// Whether the console carries escape sequences out, rather than only
// accepting the mode that asks for them and printing them (Wine's console
// does): tried on a buffer of its own, never shown.
bool escapesCarriedOut()
{
    const HANDLE trial = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (trial == INVALID_HANDLE_VALUE)
        return false;
    constexpr wchar_t reset[] = L"\x1b[m";
    DWORD written = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const bool carriedOut =
        SetConsoleMode(trial, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        WriteConsoleW(trial, reset, static_cast<DWORD>(std::wcslen(reset)), &written, nullptr) &&
        GetConsoleScreenBufferInfo(trial, &info) && info.dwCursorPosition.X == 0;
    CloseHandle(trial);
    return carriedOut;
}

// False where the console refuses escape sequences.
bool drawByEscapes()
{
    if (!escapesCarriedOut())
        return false;
    DWORD mode = 0;
    // A line feed only goes down: the encoders rely on it. No wrapping at
    // the last column, as the escape sequences say too.
    if (!GetConsoleMode(userOutput, &mode) ||
        !SetConsoleMode(userOutput, (mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)) | ENABLE_PROCESSED_OUTPUT |
                                        ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN))
        return false;
    userOutputMode = mode;
    haveOutputMode = true;
    output = Output::escapes;
    // Windows Terminal shows 24-bit colours, and sets no COLORTERM.
    const TerminalColours colours = std::getenv("WT_SESSION")
                                        ? TerminalColours::direct
                                        : terminalColoursFrom(std::getenv("COLORTERM"), std::getenv("TERM"));
    painter.emplace(lookMode, lookFit, colours);
    paintedColumns = paintedRows = -1;
    followWindow();
    screenTaken = 1;
    writeEscapes(takeOver);
    sendTitle(titleDuringSetUp);
    return true;
}

// Everything back as it was found. Also run after a crash: console calls only.
void giveConsoleBack()
{
    if (InterlockedExchange(&screenTaken, 0)) {
        if (output == Output::escapes) {
            DWORD written = 0;
            WriteConsoleW(userOutput, giveBack, static_cast<DWORD>(std::wcslen(giveBack)), &written, nullptr);
        } else {
            SetConsoleActiveScreenBuffer(userOutput);
            if (haveFont)
                SetCurrentConsoleFontEx(userOutput, FALSE, &userFont);
        }
        if (haveTitle)
            SetConsoleTitleW(userTitle.data());
    }
    if (haveOutputMode) {
        haveOutputMode = false;
        SetConsoleMode(userOutput, userOutputMode);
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

void chooseConsoleLook(CellMode mode, FitChoice fit)
{
    lookMode = mode;
    lookFit = fit;
}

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
    // A classic console window that can grow to 80x50 (on this screen, in
    // the raster font) will.
    const COORD largest = GetLargestConsoleWindowSize(userOutput);
    if (!pseudoConsole() && lookFit != FitChoice::fit && holdsGrid(largest.X, largest.Y))
        return {};
    return terminalSizeNotice(columns, rows, lookFit);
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
    // The console calls where they show the grid whole (or cut, as asked):
    // after trying, the window really holds 80x50.
    if (lookFit != FitChoice::fit && !pseudoConsole() && takeShowBuffer()) {
        int columns = 0, rows = 0;
        if (lookFit == FitChoice::cells || (windowSize(showBuffer, columns, rows) && holdsGrid(columns, rows))) {
            drawByConsoleCalls();
            return;
        }
        dropShowBuffer();
    }
    if (drawByEscapes())
        return;
    if (showBuffer != INVALID_HANDLE_VALUE || takeShowBuffer())
        drawByConsoleCalls();
}

void setShowTitle()
{
    if (!screenTaken)
        return;
    if (output == Output::escapes)
        sendTitle(titleOfTheShow);
    else
        SetConsoleTitleW(widened(titleOfTheShow).c_str());
}

bool presentCells(const CellGrid& cells, const FrameBuffer& drawn)
{
    if (!screenTaken)
        return false;
    followWindow();
    if (output == Output::escapes) {
        return writeEscapes(painter->paint(cells, drawn));
    }
    const CellGrid& shown = painter->shownCells(cells, drawn);
    const std::array<wchar_t, 256>& wide = wideCharacters();
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Char.UnicodeChar = wide[shown[i] & 0xFF];
        records[i].Attributes = static_cast<WORD>(shown[i] >> 8);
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

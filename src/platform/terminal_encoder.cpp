#include "platform/terminal_encoder.h"

#include <algorithm>
#include <cstring>

#include "text/code_page.h"

namespace {

// Per cell at most a cursor move "ESC[65535;65535H", a colour change
// "ESC[97;107m" and a character of four UTF-8 bytes.
constexpr std::size_t maxCellBytes = 14 + 9 + 4;
constexpr std::size_t maxFrameBytes = framePixels * maxCellBytes + 64;

constexpr std::string_view beginUpdate = "\x1b[?2026h";
constexpr std::string_view endUpdate = "\x1b[?2026l";
constexpr std::string_view clearScreen = "\x1b[0m\x1b[2J";
// Hidden again every frame, in case something else showed it.
constexpr std::string_view hideCursor = "\x1b[?25l";

// Console colour order is blue-green-red in bits 0-2, ANSI's is
// red-green-blue: console 1 blue is ANSI 4, console 4 red is ANSI 1.
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

char* put(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* putNumber(char* out, int value)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Console colour 0-15 as an SGR parameter: 30-37 / 90-97 for the
// foreground, 40-47 / 100-107 for the background.
char* putColour(char* out, int colour, bool background)
{
    const int base = (colour & 8 ? 90 : 30) + (background ? 10 : 0);
    return putNumber(out, base + ansiColour[colour & 7]);
}

}  // namespace

TerminalEncoder::TerminalEncoder() : output(new char[maxFrameBytes])
{
    for (int code = 0; code < 256; ++code) {
        const char32_t c = cp437ToUnicode[code];
        Code& glyph = glyphs[code];
        auto byte = [](char32_t value) { return static_cast<char>(value); };
        if (c < 0x80) {
            glyph.bytes = {byte(c)};
            glyph.length = 1;
        } else if (c < 0x800) {
            glyph.bytes = {byte(0xc0 | c >> 6), byte(0x80 | (c & 0x3f))};
            glyph.length = 2;
        } else if (c < 0x10000) {
            glyph.bytes = {byte(0xe0 | c >> 12), byte(0x80 | (c >> 6 & 0x3f)), byte(0x80 | (c & 0x3f))};
            glyph.length = 3;
        } else {
            glyph.bytes = {byte(0xf0 | c >> 18), byte(0x80 | (c >> 12 & 0x3f)), byte(0x80 | (c >> 6 & 0x3f)),
                           byte(0x80 | (c & 0x3f))};
            glyph.length = 4;
        }
    }
}

void TerminalEncoder::setTerminalSize(int columns, int rows)
{
    terminalColumns = std::clamp(columns, 0, 65535);
    terminalRows = std::clamp(rows, 0, 65535);
    visibleColumns = std::min(terminalColumns, frameColumns);
    visibleRows = std::min(terminalRows, frameRows);
    originColumn = (terminalColumns - visibleColumns) / 2;
    originRow = (terminalRows - visibleRows) / 2;
    drawAll = true;
}

char* TerminalEncoder::moveCursor(char* out, int column, int row)
{
    if (row == cursorRow && cursorColumn >= 0 && column > cursorColumn) {
        // Forward on the same row is the shorter move.
        out = put(out, "\x1b[");
        if (column - cursorColumn > 1)
            out = putNumber(out, column - cursorColumn);
        *out++ = 'C';
    } else {
        out = put(out, "\x1b[");
        out = putNumber(out, row + 1);
        *out++ = ';';
        out = putNumber(out, column + 1);
        *out++ = 'H';
    }
    cursorColumn = column;
    cursorRow = row;
    return out;
}

char* TerminalEncoder::setColours(char* out, int foreground, int background)
{
    out = put(out, "\x1b[");
    if (foreground != foregroundNow) {
        out = putColour(out, foreground, false);
        if (background != backgroundNow)
            *out++ = ';';
    }
    if (background != backgroundNow)
        out = putColour(out, background, true);
    *out++ = 'm';
    foregroundNow = foreground;
    backgroundNow = background;
    return out;
}

std::string_view TerminalEncoder::encode(const CellGrid& cells)
{
    char* const start = output.get();
    char* out = put(start, beginUpdate);
    char* const firstCell = out;

    const bool whole = drawAll;
    if (whole) {
        out = put(out, clearScreen);
        foregroundNow = backgroundNow = -1;
        cursorColumn = cursorRow = -1;
        drawAll = false;
    }

    for (int row = 0; row < visibleRows; ++row) {
        const std::uint16_t* next = &cells[row * frameColumns];
        std::uint16_t* now = &shown[row * frameColumns];
        if (!whole && std::memcmp(next, now, visibleColumns * sizeof(std::uint16_t)) == 0)
            continue;
        const int terminalRow = originRow + row;
        for (int column = 0; column < visibleColumns; ++column) {
            const std::uint16_t cell = next[column];
            if (!whole && cell == now[column])
                continue;
            now[column] = cell;

            const int terminalColumn = originColumn + column;
            if (terminalColumn != cursorColumn || terminalRow != cursorRow)
                out = moveCursor(out, terminalColumn, terminalRow);
            const int foreground = cell >> 8 & 15;
            const int background = cell >> 12;
            if (foreground != foregroundNow || background != backgroundNow)
                out = setColours(out, foreground, background);
            const Code& glyph = glyphs[cell & 255];
            std::memcpy(out, glyph.bytes.data(), glyph.bytes.size());
            out += glyph.length;
            // Past the last column no cell is ever a target, so the next one
            // moves explicitly, whatever the terminal did at its edge.
            cursorColumn = terminalColumn + 1;
        }
    }

    if (out == firstCell)
        return {start, static_cast<std::size_t>(put(start, hideCursor) - start)};
    out = put(out, hideCursor);
    out = put(out, endUpdate);
    return {start, static_cast<std::size_t>(out - start)};
}

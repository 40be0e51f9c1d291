// Cursor moves as the shortest bytes that make them, shared by the encoders.
// They rely on the terminal's output processing being off (a line feed only
// goes down), and on tab stops every eight columns, which every whole
// redraw sets with putTabStops.
#pragma once

#include <string_view>

constexpr int tabWidth = 8;

// The tab stop a tab at terminal column `column` moves to.
constexpr int tabStopAfter(int column)
{
    return (column / tabWidth + 1) * tabWidth;
}

constexpr int digitCount(int value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// "ESC[C" or "ESC[nC".
constexpr int forwardCost(int count)
{
    return count == 1 ? 3 : 3 + digitCount(count);
}

char* put(char* out, std::string_view text);

// The most bytes putTabStops writes for a terminal up to 65535 columns wide.
constexpr std::size_t maxTabStopBytes = 1 + 4 + 65536 / tabWidth * 6;

char* putNumber(char* out, int value);
// "ESC[n" and the final byte; the count is left out where it is 1.
char* putSequence(char* out, int count, char final);
// Tab stops at every eighth column of a terminal `columns` wide, and no other.
char* putTabStops(char* out, int columns);
// The shortest way along a row from column `from` (-1: not known) to `to`.
char* putAcross(char* out, int from, int to);
// "ESC[fg;bgm" setting the colours that change, where any does, and noting
// them in `foregroundNow` and `backgroundNow`; `putColour(out, colour,
// isBackground)` writes one colour's parameters.
template <typename PutColour>
char* putColourChange(char* out, bool foreground, int newForeground, bool background, int newBackground,
                      int& foregroundNow, int& backgroundNow, PutColour putColour)
{
    if (!foreground && !background)
        return out;
    out = put(out, "\x1b[");
    if (foreground) {
        out = putColour(out, newForeground, false);
        foregroundNow = newForeground;
        if (background)
            *out++ = ';';
    }
    if (background) {
        out = putColour(out, newBackground, true);
        backgroundNow = newBackground;
    }
    *out++ = 'm';
    return out;
}

// Where a terminal's cursor stands; -1 where that is not known.
struct CursorPlace {
    int column = -1;
    int row = -1;
};

// Moves the cursor to (column, row) the shortest way: an absolute move, or
// line feeds or an up/down move followed by the shortest way across. The
// cursor is there afterwards.
char* putCursorMove(char* out, CursorPlace& cursor, int column, int row);

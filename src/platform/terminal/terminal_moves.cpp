/*
 * Builds cursor moves and tab stops as escape bytes in a buffer where the caller must leave room.
 * The functions write at `out` and return the new end, so calls chain. putCursorMove weighs an
 * absolute move against a vertical one followed by putAcross, which tries its own ways in scratch
 * arrays and keeps the shortest.
 */
#include "platform/terminal/terminal_moves.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view clearTabStops = "\x1b[3g";
constexpr std::string_view nextTabStop = "\x1b[8C\x1bH";
// Ties the size written out in the header to these strings: 1 + 4 + 8192 * 6 = 49157 bytes.
static_assert(maxTabStopBytes >= 1 + clearTabStops.size() + 65536 / tabWidth * nextTabStop.size());

// Tabs from column `from` towards `to`, then a step for what is left; null
// when that takes more tabs than any shorter way could.
constexpr int mostTabs = 8;
char* putTabsTowards(char* out, int from, int to)
{
    // The limit also keeps the result, at most eight tabs and a four-byte step, within putAcross's
    // scratch array.
    if (to / tabWidth - from / tabWidth > mostTabs)
        return nullptr;
    while (tabStopAfter(from) <= to) {
        *out++ = '\t';
        from = tabStopAfter(from);
    }
    return from < to ? putSequence(out, to - from, 'C') : out;
}

}  // namespace

char* put(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* putNumber(char* out, int value)
{
    char digits[10];
    int count = 0;
    // Digits come out lowest first and are copied back in reverse. The body runs once even for 0,
    // which gives "0"; the value must not be negative.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* putSequence(char* out, int count, char final)
{
    out = put(out, "\x1b[");
    // Terminals take a count of 0 as 1 in these moves, so callers skip a move of nothing.
    if (count != 1)
        out = putNumber(out, count);
    *out++ = final;
    return out;
}

char* putTabStops(char* out, int columns)
{
    // The steps below are relative, so they must start from column 0. At 80 columns they set stops
    // 8 to 72 and leave the cursor at 72.
    out = put(out, "\r");
    out = put(out, clearTabStops);
    for (int column = tabWidth; column < columns; column += tabWidth)
        out = put(out, nextTabStop);
    return out;
}

char* putAcross(char* out, int from, int to)
{
    if (from == to)
        return out;
    char best[24], other[24];
    // A carriage return reaches column 0 from anywhere.
    char* end = best;
    *end++ = '\r';
    if (to > 0)
        end = putSequence(end, to, 'C');
    auto keepShorter = [&](char* otherEnd) {
        if (otherEnd && otherEnd - other < end - best) {
            std::memcpy(best, other, static_cast<std::size_t>(otherEnd - other));
            end = best + (otherEnd - other);
        }
    };
    char* absolute = putNumber(put(other, "\x1b["), to + 1);
    *absolute++ = 'G';
    keepShorter(absolute);
    other[0] = '\r';
    keepShorter(putTabsTowards(other + 1, 0, to));
    if (from >= 0 && to > from) {
        keepShorter(putSequence(other, to - from, 'C'));
        // From 70 to 72 this is a single tab, against four bytes for "ESC[2C".
        keepShorter(putTabsTowards(other, from, to));
    }
    if (from >= 0 && to < from) {
        keepShorter(putSequence(other, from - to, 'D'));
        // Three backspaces beat the four bytes of "ESC[3D"; a fourth would only tie.
        if (from - to <= 3)
            keepShorter(std::fill_n(other, from - to, '\b'));
    }
    std::memcpy(out, best, static_cast<std::size_t>(end - best));
    return out + (end - best);
}

char* putCursorMove(char* out, CursorPlace& cursor, int column, int row)
{
    const int fromColumn = cursor.column, fromRow = cursor.row;
    cursor = {column, row};
    char best[32], other[32];
    char* end = putNumber(put(best, "\x1b["), row + 1);
    if (column > 0) {
        *end++ = ';';
        end = putNumber(end, column + 1);
    }
    *end++ = 'H';
    if (fromRow >= 0) {
        char* otherEnd = other;
        const int down = row - fromRow;
        if (down > 0 && down <= 4)
            otherEnd = std::fill_n(otherEnd, down, '\n');
        else if (down > 0)
            otherEnd = putSequence(otherEnd, down, 'B');
        else if (down < 0)
            otherEnd = putSequence(otherEnd, -down, 'A');
        otherEnd = putAcross(otherEnd, fromColumn, column);
        // From column 10 of row 3 to column 0 of row 4, a line feed and a carriage return (2
        // bytes) beat "ESC[5H" (4). When the cursor is already there, nothing is written.
        if (otherEnd - other < end - best) {
            std::memcpy(best, other, static_cast<std::size_t>(otherEnd - other));
            end = best + (otherEnd - other);
        }
    }
    return put(out, std::string_view(best, static_cast<std::size_t>(end - best)));
}

#include "platform/terminal_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "text/code_page.h"

namespace {

// Per cell at most a cursor move "ESC[65535;65535H", a colour change
// "ESC[97;107m" and a character of four UTF-8 bytes. A row's plan never
// costs more than that, since it could always write it so.
constexpr std::size_t maxCellBytes = 14 + 9 + 4;

// Tab stops every eight columns, the terminal's usual ones, set again with
// every whole redraw: a horizontal tab is then a one-byte move to the next
// multiple of eight.
constexpr int tabWidth = 8;
constexpr std::string_view clearTabStops = "\x1b[3g";
constexpr std::string_view nextTabStop = "\x1b[8C\x1bH";
constexpr std::size_t maxTabStopBytes = 1 + clearTabStops.size() + 65536 / tabWidth * nextTabStop.size();

constexpr std::size_t maxFrameBytes = framePixels * maxCellBytes + maxTabStopBytes + 64;

constexpr std::string_view beginUpdate = "\x1b[?2026h";
constexpr std::string_view endUpdate = "\x1b[?2026l";
constexpr std::string_view clearScreen = "\x1b[0m\x1b[2J";
// Hidden again every frame, in case something else showed it.
constexpr std::string_view hideCursor = "\x1b[?25l";

// Console colour order is blue-green-red in bits 0-2, ANSI's is
// red-green-blue: console 1 blue is ANSI 4, console 4 red is ANSI 1.
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t blank = 32;
constexpr std::uint8_t lightShade = 176;
constexpr std::uint8_t mediumShade = 177;
constexpr std::uint8_t darkShade = 178;
constexpr std::uint8_t fullBlock = 219;

// The colours the terminal holds, as one number: 16 stands for a colour
// not known (after a clear, or at the start).
constexpr int unknownColour = 16;
constexpr int colourStates = 17 * 17;
constexpr int colourState(int foreground, int background)
{
    return foreground * 17 + background;
}

// A colour a way of writing leaves to whatever the terminal holds.
constexpr int anyColour = -1;

// Rows of more changes than this are not worth weighing reprints in; a gap
// this long is always cheaper to step over than to print again.
constexpr int longestReprint = 4;

// Plans whose cost is this far above the row's best so far are dropped: from
// the best one, setting both colours costs at most this much.
constexpr int mostColourBytes = 9;

constexpr std::uint16_t cellOf(int character, int foreground, int background)
{
    return static_cast<std::uint16_t>(character | foreground << 8 | background << 12);
}

// The one way of writing each look that `shown` keeps (see the header).
constexpr std::uint16_t lookOf(std::uint16_t cell)
{
    const int character = cell & 255, foreground = cell >> 8 & 15, background = cell >> 12;
    if (character == 0 || character == blank)
        return cellOf(blank, background, background);
    if (character == fullBlock || foreground == background)
        return cellOf(blank, foreground, foreground);
    if (character == darkShade)
        return cellOf(lightShade, background, foreground);
    if (character == mediumShade && foreground > background)
        return cellOf(mediumShade, background, foreground);
    return cell;
}

// A character and the colours it needs to show a look.
struct Writing {
    std::uint8_t character;
    std::int8_t foreground;
    std::int8_t background;
};

struct Writings {
    std::array<Writing, 2> ways;
    int count;
};

constexpr Writings writingsOf(std::uint16_t look)
{
    const auto character = static_cast<std::uint8_t>(look & 255);
    const auto foreground = static_cast<std::int8_t>(look >> 8 & 15);
    const auto background = static_cast<std::int8_t>(look >> 12);
    switch (character) {
    case blank:
        return {{{{blank, anyColour, background}, {fullBlock, background, anyColour}}}, 2};
    case lightShade:
        return {{{{lightShade, foreground, background}, {darkShade, background, foreground}}}, 2};
    case mediumShade:
        return {{{{mediumShade, foreground, background}, {mediumShade, background, foreground}}}, 2};
    default:
        return {{{{character, foreground, background}, {}}}, 1};
    }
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

// "ESC[fg;bgm" with only the colours that change; 0 when none does.
constexpr int colourCost(int state, const Writing& way)
{
    const bool foreground = way.foreground != anyColour && way.foreground != state / 17;
    const bool background = way.background != anyColour && way.background != state % 17;
    if (!foreground && !background)
        return 0;
    int cost = 3;
    if (foreground)
        cost += 2;
    if (background)
        cost += way.background & 8 ? 3 : 2;
    return cost + (foreground && background);
}

constexpr int stateAfter(int state, const Writing& way)
{
    return colourState(way.foreground != anyColour ? way.foreground : state / 17,
                       way.background != anyColour ? way.background : state % 17);
}

// "ESC[C" or "ESC[nC".
constexpr int forwardCost(int count)
{
    return count == 1 ? 3 : 3 + digitCount(count);
}

// The tab stop a tab at terminal column `column` moves to.
constexpr int tabStopAfter(int column)
{
    return (column / tabWidth + 1) * tabWidth;
}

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

// "ESC[n" and the final byte; the count is left out where it is 1.
char* putSequence(char* out, int count, char final)
{
    out = put(out, "\x1b[");
    if (count != 1)
        out = putNumber(out, count);
    *out++ = final;
    return out;
}

// Console colour 0-15 as an SGR parameter: 30-37 / 90-97 for the
// foreground, 40-47 / 100-107 for the background.
char* putColour(char* out, int colour, bool background)
{
    const int base = (colour & 8 ? 90 : 30) + (background ? 10 : 0);
    return putNumber(out, base + ansiColour[colour & 7]);
}

// Tabs from column `from` towards `to`, then a step for what is left; null
// when that takes more tabs than any shorter way could.
constexpr int mostTabs = 8;
char* putTabsTowards(char* out, int from, int to)
{
    if (to / tabWidth - from / tabWidth > mostTabs)
        return nullptr;
    while (tabStopAfter(from) <= to) {
        *out++ = '\t';
        from = tabStopAfter(from);
    }
    return from < to ? putSequence(out, to - from, 'C') : out;
}

// The shortest way along a row from column `from` (-1: not known) to `to`.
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
        keepShorter(putTabsTowards(other, from, to));
    }
    if (from >= 0 && to < from) {
        keepShorter(putSequence(other, from - to, 'D'));
        if (from - to <= 3)
            keepShorter(std::fill_n(other, from - to, '\b'));
    }
    std::memcpy(out, best, static_cast<std::size_t>(end - best));
    return out + (end - best);
}

}  // namespace

// A shortest path through one row: for every column, the cheapest way to
// have written the row up to it for each set of colours the terminal may
// then hold.
struct TerminalEncoder::RowPlan {
    static constexpr int positions = frameColumns + 1;
    static constexpr std::uint8_t skipped = 2;
    static constexpr std::uint8_t tabbed = 3;
    static constexpr std::uint8_t start = 4;  // the state the row begins in

    struct Step {
        int cost;
        std::uint16_t fromState;
        std::uint8_t fromColumn;
        std::uint8_t choice;  // which writing of the cell, or skipped or tabbed here from fromColumn
    };
    std::array<std::array<Step, colourStates>, positions> steps;
    std::array<std::array<std::uint32_t, colourStates>, positions> seen{};  // == generation: steps holds it
    std::array<std::array<std::uint16_t, colourStates>, positions> reached;
    std::array<int, positions> reachedCount;
    std::uint32_t generation = 0;

    // Positions first to last, both included, start out unreached.
    void begin(int first, int last)
    {
        if (++generation == 0) {
            for (auto& column : seen)
                column.fill(0);
            generation = 1;
        }
        std::fill(reachedCount.begin() + first, reachedCount.begin() + last + 1, 0);
    }

    void offer(int column, int state, int cost, int fromColumn, int fromState, std::uint8_t choice)
    {
        Step& step = steps[column][state];
        if (seen[column][state] != generation) {
            seen[column][state] = generation;
            reached[column][reachedCount[column]++] = static_cast<std::uint16_t>(state);
        } else if (step.cost <= cost) {
            return;
        }
        step = {cost, static_cast<std::uint16_t>(fromState), static_cast<std::uint8_t>(fromColumn), choice};
    }

    int bestCost(int column) const
    {
        int best = std::numeric_limits<int>::max();
        for (int i = 0; i < reachedCount[column]; ++i)
            best = std::min(best, steps[column][reached[column][i]].cost);
        return best;
    }
};

TerminalEncoder::TerminalEncoder() : output(new char[maxFrameBytes]), plan(new RowPlan)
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

TerminalEncoder::~TerminalEncoder() = default;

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

// Every eighth column of the terminal's width, and no other.
char* TerminalEncoder::setTabStops(char* out) const
{
    out = put(out, "\r");
    out = put(out, clearTabStops);
    for (int column = tabWidth; column < terminalColumns; column += tabWidth)
        out = put(out, nextTabStop);
    return out;
}

// Moves the cursor to (column, row) the shortest way: an absolute move, or
// line feeds or an up/down move followed by the shortest way across.
char* TerminalEncoder::moveCursor(char* out, int column, int row)
{
    char best[32], other[32];
    char* end = putNumber(put(best, "\x1b["), row + 1);
    if (column > 0) {
        *end++ = ';';
        end = putNumber(end, column + 1);
    }
    *end++ = 'H';
    if (cursorRow >= 0) {
        char* otherEnd = other;
        const int down = row - cursorRow;
        if (down > 0 && down <= 4)
            otherEnd = std::fill_n(otherEnd, down, '\n');
        else if (down > 0)
            otherEnd = putSequence(otherEnd, down, 'B');
        else if (down < 0)
            otherEnd = putSequence(otherEnd, -down, 'A');
        otherEnd = putAcross(otherEnd, cursorColumn, column);
        if (otherEnd - other < end - best) {
            std::memcpy(best, other, static_cast<std::size_t>(otherEnd - other));
            end = best + (otherEnd - other);
        }
    }
    cursorColumn = column;
    cursorRow = row;
    return put(out, std::string_view(best, static_cast<std::size_t>(end - best)));
}

char* TerminalEncoder::encodeRow(char* out, const std::uint16_t* next, std::uint16_t* now, int row, bool whole)
{
    std::array<std::uint16_t, frameColumns> looks;
    std::array<bool, frameColumns> changed;
    int first = -1, last = -1;
    for (int column = 0; column < visibleColumns; ++column) {
        looks[column] = lookOf(next[column]);
        changed[column] = whole || looks[column] != now[column];
        if (changed[column]) {
            if (first < 0)
                first = column;
            last = column;
        }
    }
    if (first < 0)
        return out;
    std::copy_n(looks.begin(), visibleColumns, now);

    // Where the row is entered: the first changed cell, or a few cells
    // before it when an up or down move alone lands there; the cells
    // between are then stepped over or printed again, whichever is shorter.
    const int terminalRow = originRow + row;
    int entry = first;
    const int landing = cursorColumn - originColumn;
    if (cursorRow >= 0 && cursorColumn >= 0 && landing >= 0 && landing < first && first - landing <= longestReprint)
        entry = landing;

    // Forward through the row: every way of writing each changed cell, and
    // for each unchanged one either a step to the next changed cell or, when
    // that is near, printing it again.
    RowPlan& p = *plan;
    p.begin(entry, last + 1);
    const int startState = colourState(foregroundNow < 0 ? unknownColour : foregroundNow,
                                       backgroundNow < 0 ? unknownColour : backgroundNow);
    p.offer(entry, startState, 0, entry, startState, RowPlan::start);
    int nextChanged = entry;
    for (int column = entry; column <= last; ++column) {
        if (column >= nextChanged) {
            nextChanged = column + 1;
            while (nextChanged <= last && !changed[nextChanged])
                ++nextChanged;
        }
        if (p.reachedCount[column] == 0)
            continue;
        const int limit = p.bestCost(column) + mostColourBytes;
        const bool reprint = changed[column] || nextChanged - column <= longestReprint;
        const Writings writings = writingsOf(looks[column]);
        const int tabStop = tabStopAfter(originColumn + column) - originColumn;
        const int reachedCount = p.reachedCount[column];
        for (int i = 0; i < reachedCount; ++i) {
            const int state = p.reached[column][i];
            const int cost = p.steps[column][state].cost;
            if (cost > limit)
                continue;
            if (!changed[column]) {
                p.offer(nextChanged, state, cost + forwardCost(nextChanged - column), column, state, RowPlan::skipped);
                if (tabStop <= nextChanged)
                    p.offer(tabStop, state, cost + 1, column, state, RowPlan::tabbed);
            }
            if (!reprint)
                continue;
            for (int way = 0; way < writings.count; ++way) {
                const Writing& writing = writings.ways[way];
                p.offer(column + 1, stateAfter(state, writing),
                        cost + colourCost(state, writing) + glyphs[writing.character].length, column, state,
                        static_cast<std::uint8_t>(way));
            }
        }
    }

    // Back from the cheapest end to the start, then out in order.
    const int end = last + 1;
    int state = p.reached[end][0];
    for (int i = 1; i < p.reachedCount[end]; ++i)
        if (p.steps[end][p.reached[end][i]].cost < p.steps[end][state].cost)
            state = p.reached[end][i];
    struct Move {
        std::uint8_t column;
        std::uint8_t choice;
    };
    std::array<Move, frameColumns> moves;
    int moveCount = 0;
    for (int column = end; column != entry;) {
        const RowPlan::Step& step = p.steps[column][state];
        moves[moveCount++] = {step.fromColumn, step.choice};
        column = step.fromColumn;
        state = step.fromState;
    }

    out = moveCursor(out, originColumn + entry, terminalRow);
    while (moveCount > 0) {
        const Move move = moves[--moveCount];
        if (move.choice == RowPlan::skipped) {
            int to = move.column + 1;
            while (to <= last && !changed[to])
                ++to;
            out = putSequence(out, to - move.column, 'C');
            cursorColumn += to - move.column;
            continue;
        }
        if (move.choice == RowPlan::tabbed) {
            *out++ = '\t';
            cursorColumn = tabStopAfter(originColumn + move.column);
            continue;
        }
        const Writing writing = writingsOf(looks[move.column]).ways[move.choice];
        const bool foreground = writing.foreground != anyColour && writing.foreground != foregroundNow;
        const bool background = writing.background != anyColour && writing.background != backgroundNow;
        if (foreground || background) {
            out = put(out, "\x1b[");
            if (foreground) {
                out = putColour(out, writing.foreground, false);
                foregroundNow = writing.foreground;
                if (background)
                    *out++ = ';';
            }
            if (background) {
                out = putColour(out, writing.background, true);
                backgroundNow = writing.background;
            }
            *out++ = 'm';
        }
        const Code& glyph = glyphs[writing.character];
        std::memcpy(out, glyph.bytes.data(), glyph.bytes.size());
        out += glyph.length;
        // At the terminal's last column the cursor stays put or waits to
        // wrap, depending on the terminal: the next move does not rely on it.
        const int terminalColumn = originColumn + move.column;
        cursorColumn = terminalColumn + 1 < terminalColumns ? terminalColumn + 1 : -1;
    }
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
        out = setTabStops(out);
        foregroundNow = backgroundNow = -1;
        cursorColumn = cursorRow = -1;
        drawAll = false;
    }

    for (int row = 0; row < visibleRows; ++row)
        out = encodeRow(out, &cells[row * frameColumns], &shown[row * frameColumns], row, whole);

    if (out == firstCell)
        return {start, static_cast<std::size_t>(put(start, hideCursor) - start)};
    out = put(out, hideCursor);
    out = put(out, endUpdate);
    return {start, static_cast<std::size_t>(out - start)};
}

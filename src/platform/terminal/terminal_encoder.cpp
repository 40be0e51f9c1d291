#include "platform/terminal/terminal_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/terminal/terminal_moves.h"
#include "text/code_page.h"

namespace {

// Per cell at most a cursor move "ESC[65535;65535H", a colour change
// "ESC[97;107m" and a character of four UTF-8 bytes. A row's plan never
// costs more than that, since it could always write it so.
constexpr std::size_t maxCellBytes = 14 + 9 + 4;

constexpr std::size_t maxFrameBytes = framePixels * maxCellBytes + maxTabStopBytes + 64;
// A hint, a few lines long, with every whole redraw.
constexpr std::size_t maxSurroundBytes = 1024;

constexpr std::string_view beginUpdate = "\x1b[?2026h";
constexpr std::string_view endUpdate = "\x1b[?2026l";
constexpr std::string_view clearScreen = "\x1b[0m\x1b[2J";
// Erasing fills with the background colour set.
constexpr std::string_view clearToBlack = "\x1b[0;40m\x1b[2J";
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
// Choices rather than branches, so that a row's cells are made at once.
constexpr std::uint16_t lookOf(std::uint16_t cell)
{
    const int character = cell & 255, foreground = cell >> 8 & 15, background = cell >> 12;
    const bool paperOnly = character == 0 || character == blank;
    const bool inkOnly = character == fullBlock || foreground == background;
    const bool swapped = character == darkShade || (character == mediumShade && foreground > background);
    const int swappedCharacter = character == darkShade ? lightShade : mediumShade;
    return paperOnly  ? cellOf(blank, background, background)
           : inkOnly  ? cellOf(blank, foreground, foreground)
           : swapped  ? cellOf(swappedCharacter, background, foreground)
                      : cell;
}

// A character and the colours it needs to show a look.
struct Writing {
    std::uint8_t character;
    std::int8_t foreground;
    std::int8_t background;
};

// How many writings a look has: a blank, a light shade and a medium shade
// have two (see the header), anything else one.
constexpr int writingCount(std::uint16_t look)
{
    const int character = look & 255;
    return character == blank || character == lightShade || character == mediumShade ? 2 : 1;
}

// A look's writing number `way`: the one `shown` keeps first.
constexpr Writing writingOf(std::uint16_t look, int way)
{
    const auto character = static_cast<std::uint8_t>(look & 255);
    const auto foreground = static_cast<std::int8_t>(look >> 8 & 15);
    const auto background = static_cast<std::int8_t>(look >> 12);
    switch (character) {
    case blank:
        return way == 0 ? Writing{blank, anyColour, background} : Writing{fullBlock, background, anyColour};
    case lightShade:
        return way == 0 ? Writing{lightShade, foreground, background} : Writing{darkShade, background, foreground};
    case mediumShade:
        return way == 0 ? Writing{mediumShade, foreground, background}
                        : Writing{mediumShade, background, foreground};
    default:
        return {character, foreground, background};
    }
}

// "ESC[fg;bgm" with only the colours that change, from the colours the
// terminal holds; 0 when none does.
constexpr int colourCost(int foregroundNow, int backgroundNow, const Writing& way)
{
    const bool foreground = way.foreground != anyColour && way.foreground != foregroundNow;
    const bool background = way.background != anyColour && way.background != backgroundNow;
    if (!foreground && !background)
        return 0;
    int cost = 3;
    if (foreground)
        cost += 2;
    if (background)
        cost += way.background & 8 ? 3 : 2;
    return cost + (foreground && background);
}

// Console colour 0-15 as an SGR parameter: 30-37 / 90-97 for the
// foreground, 40-47 / 100-107 for the background. Made once as text, so
// that writing one is a copy.
struct ColourParameter {
    std::array<char, 3> digits;
    std::uint8_t length;
};

constexpr ColourParameter colourParameter(int colour, bool background)
{
    const int value = (colour & 8 ? 90 : 30) + (background ? 10 : 0) + ansiColour[colour & 7];
    if (value < 100)
        return {{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)}, 2};
    return {{'1', '0', static_cast<char>('0' + value % 10)}, 3};
}

constexpr auto colourParameters = [] {
    std::array<std::array<ColourParameter, 16>, 2> table{};
    for (int colour = 0; colour < 16; ++colour) {
        table[0][colour] = colourParameter(colour, false);
        table[1][colour] = colourParameter(colour, true);
    }
    return table;
}();

char* putColour(char* out, int colour, bool background)
{
    // All three bytes go out; what follows writes over a spare one.
    const ColourParameter& parameter = colourParameters[background][colour];
    std::memcpy(out, parameter.digits.data(), parameter.digits.size());
    return out + parameter.length;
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

    // One way of having written the row up to a position: the colours the
    // terminal then holds, what it cost, and the step it came from.
    struct Step {
        std::uint8_t foreground;
        std::uint8_t background;
        std::uint16_t cost;
        std::uint16_t from;  // the step before, as its place in `steps`
        std::uint8_t fromColumn;
        std::uint8_t choice;  // which writing of the cell, or skipped or tabbed here from fromColumn
    };
    static_assert(frameColumns * maxCellBytes <= std::numeric_limits<std::uint16_t>::max());
    static_assert(positions * colourStates <= std::numeric_limits<std::uint16_t>::max());

    // Each position's steps, a list from `stepsAt` on, in the order their
    // colours were first reached: of equally cheap ways the one offered
    // first stays, so the order settles ties. One array, so that the way
    // back follows each step's `from` alone.
    std::array<Step, positions * colourStates> steps;
    std::array<int, positions> stepCount;
    std::array<int, positions> bestCost;
    // Where a colour state's step is in its position's list, if it is there
    // at all (the step there names it): what earlier rows left behind
    // needs no clearing.
    std::array<std::array<std::uint16_t, colourStates>, positions> stepOf{};

    static constexpr int stepsAt(int column) { return column * colourStates; }

    // Positions first to last, both included, start out unreached.
    void begin(int first, int last)
    {
        std::fill(stepCount.begin() + first, stepCount.begin() + last + 1, 0);
        std::fill(bestCost.begin() + first, bestCost.begin() + last + 1, std::numeric_limits<int>::max());
    }

    void offer(int column, int foreground, int background, int cost, int fromColumn, int from, std::uint8_t choice)
    {
        std::uint16_t& at = stepOf[column][colourState(foreground, background)];
        const Step& there = steps[stepsAt(column) + at];
        if (at < stepCount[column] && there.foreground == foreground && there.background == background) {
            if (there.cost <= cost)
                return;
        } else {
            at = static_cast<std::uint16_t>(stepCount[column]++);
        }
        steps[stepsAt(column) + at] = {static_cast<std::uint8_t>(foreground),
                                       static_cast<std::uint8_t>(background), static_cast<std::uint16_t>(cost),
                                       static_cast<std::uint16_t>(from), static_cast<std::uint8_t>(fromColumn),
                                       choice};
        bestCost[column] = std::min(bestCost[column], cost);
    }
};

TerminalEncoder::TerminalEncoder() : output(new char[maxFrameBytes + maxSurroundBytes]), plan(new RowPlan)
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

void TerminalEncoder::setTerminalSize(int columns, int rows, PictureSize picture, bool onBlack)
{
    terminalColumns = std::clamp(columns, 0, 65535);
    terminalRows = std::clamp(rows, 0, 65535);
    visibleColumns = std::min(terminalColumns, std::clamp(picture.columns, 0, frameColumns));
    visibleRows = std::min(terminalRows, std::clamp(picture.rows, 0, frameRows));
    black = onBlack;
    originColumn = (terminalColumns - visibleColumns) / 2;
    originRow = (terminalRows - visibleRows) / 2;
    drawAll = true;
}

void TerminalEncoder::setSurround(std::string_view text)
{
    surround = text.substr(0, maxSurroundBytes);
    drawAll = true;
}

char* TerminalEncoder::encodeRow(char* out, const std::uint16_t* next, std::uint16_t* now, int row, bool whole)
{
    std::array<std::uint16_t, frameColumns> looks;
    std::array<bool, frameColumns> changed;
    for (int column = 0; column < visibleColumns; ++column) {
        looks[column] = lookOf(next[column]);
        changed[column] = whole || looks[column] != now[column];
    }
    int first = 0;
    while (first < visibleColumns && !changed[first])
        ++first;
    if (first == visibleColumns)
        return out;
    int last = visibleColumns - 1;
    while (!changed[last])
        --last;
    std::copy_n(looks.begin(), visibleColumns, now);

    // Where the row is entered: the first changed cell, or a few cells
    // before it when an up or down move alone lands there; the cells
    // between are then stepped over or printed again, whichever is shorter.
    const int terminalRow = originRow + row;
    int entry = first;
    const int landing = cursor.column - originColumn;
    if (cursor.row >= 0 && cursor.column >= 0 && landing >= 0 && landing < first && first - landing <= longestReprint)
        entry = landing;

    // Forward through the row: every way of writing each changed cell, and
    // for each unchanged one either a step to the next changed cell or, when
    // that is near, printing it again.
    RowPlan& p = *plan;
    p.begin(entry, last + 1);
    p.offer(entry, foregroundNow < 0 ? unknownColour : foregroundNow,
            backgroundNow < 0 ? unknownColour : backgroundNow, 0, entry, 0, RowPlan::start);
    int nextChanged = entry;
    for (int column = entry; column <= last; ++column) {
        if (column >= nextChanged) {
            nextChanged = column + 1;
            while (nextChanged <= last && !changed[nextChanged])
                ++nextChanged;
        }
        const int stepCount = p.stepCount[column];
        if (stepCount == 0)
            continue;
        const int limit = p.bestCost[column] + mostColourBytes;
        const int here = RowPlan::stepsAt(column);
        const RowPlan::Step* steps = &p.steps[here];
        const std::uint16_t look = looks[column];
        const int ways = writingCount(look);

        // A changed cell other than a blank names both colours in every
        // writing, and leaves the terminal in them whichever it held: only
        // the cheapest way into each writing counts. Nothing else reaches
        // the next position (steps and tabs end at a changed cell), and a
        // look's writings never name the same two colours, so each makes a
        // step of its own there, and none is looked up by its colours.
        if (changed[column] && (look & 255) != blank) {
            RowPlan::Step* into = &p.steps[RowPlan::stepsAt(column + 1)];
            int best = std::numeric_limits<int>::max();
            for (int way = 0; way < ways; ++way) {
                const Writing writing = writingOf(look, way);
                int cheapest = std::numeric_limits<int>::max(), from = here;
                for (int i = 0; i < stepCount; ++i) {
                    if (steps[i].cost > limit)
                        continue;
                    const int cost = steps[i].cost + colourCost(steps[i].foreground, steps[i].background, writing);
                    if (cost < cheapest) {
                        cheapest = cost;
                        from = here + i;
                    }
                }
                cheapest += glyphs[writing.character].length;
                into[way] = {static_cast<std::uint8_t>(writing.foreground),
                             static_cast<std::uint8_t>(writing.background), static_cast<std::uint16_t>(cheapest),
                             static_cast<std::uint16_t>(from), static_cast<std::uint8_t>(column),
                             static_cast<std::uint8_t>(way)};
                best = std::min(best, cheapest);
            }
            p.stepCount[column + 1] = ways;
            p.bestCost[column + 1] = best;
            continue;
        }

        const bool reprint = changed[column] || nextChanged - column <= longestReprint;
        const int tabStop = tabStopAfter(originColumn + column) - originColumn;
        for (int i = 0; i < stepCount; ++i) {
            const RowPlan::Step step = steps[i];
            if (step.cost > limit)
                continue;
            if (!changed[column]) {
                p.offer(nextChanged, step.foreground, step.background, step.cost + forwardCost(nextChanged - column),
                        column, here + i, RowPlan::skipped);
                if (tabStop <= nextChanged)
                    p.offer(tabStop, step.foreground, step.background, step.cost + 1, column, here + i,
                            RowPlan::tabbed);
            }
            if (!reprint)
                continue;
            for (int way = 0; way < ways; ++way) {
                const Writing writing = writingOf(look, way);
                p.offer(column + 1, writing.foreground != anyColour ? writing.foreground : step.foreground,
                        writing.background != anyColour ? writing.background : step.background,
                        step.cost + colourCost(step.foreground, step.background, writing) +
                            glyphs[writing.character].length,
                        column, here + i, static_cast<std::uint8_t>(way));
            }
        }
    }

    // Back from the cheapest end to the start, then out in order.
    const int end = last + 1;
    int at = RowPlan::stepsAt(end);
    for (int i = at + 1; i < RowPlan::stepsAt(end) + p.stepCount[end]; ++i)
        if (p.steps[i].cost < p.steps[at].cost)
            at = i;
    struct Move {
        std::uint8_t column;
        std::uint8_t choice;
    };
    std::array<Move, frameColumns> moves;
    int moveCount = 0;
    for (int column = end; column != entry;) {
        const RowPlan::Step& step = p.steps[at];
        moves[moveCount++] = {step.fromColumn, step.choice};
        column = step.fromColumn;
        at = step.from;
    }

    out = putCursorMove(out, cursor, originColumn + entry, terminalRow);
    while (moveCount > 0) {
        const Move move = moves[--moveCount];
        if (move.choice == RowPlan::skipped) {
            int to = move.column + 1;
            while (to <= last && !changed[to])
                ++to;
            out = putSequence(out, to - move.column, 'C');
            cursor.column += to - move.column;
            continue;
        }
        if (move.choice == RowPlan::tabbed) {
            *out++ = '\t';
            cursor.column = tabStopAfter(originColumn + move.column);
            continue;
        }
        const Writing writing = writingOf(looks[move.column], move.choice);
        out = putColourChange(out, writing.foreground != anyColour && writing.foreground != foregroundNow,
                              writing.foreground, writing.background != anyColour && writing.background != backgroundNow,
                              writing.background, foregroundNow, backgroundNow, putColour);
        const Code& glyph = glyphs[writing.character];
        std::memcpy(out, glyph.bytes.data(), glyph.bytes.size());
        out += glyph.length;
        // At the terminal's last column the cursor stays put or waits to
        // wrap, depending on the terminal: the next move does not rely on it.
        const int terminalColumn = originColumn + move.column;
        cursor.column = terminalColumn + 1 < terminalColumns ? terminalColumn + 1 : -1;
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
        out = put(out, black ? clearToBlack : clearScreen);
        out = putTabStops(out, terminalColumns);
        out = put(out, surround);
        foregroundNow = backgroundNow = -1;
        cursor = {};
        drawAll = false;
    }

    for (int row = 0; row < visibleRows; ++row) {
        // A row of the very cells sent last shows the same looks.
        const std::uint16_t* next = &cells[row * frameColumns];
        std::uint16_t* sentRow = &sent[row * frameColumns];
        if (!whole && std::equal(next, next + visibleColumns, sentRow))
            continue;
        std::copy_n(next, visibleColumns, sentRow);
        out = encodeRow(out, next, &shown[row * frameColumns], row, whole);
    }

    if (out == firstCell)
        return {start, static_cast<std::size_t>(put(start, hideCursor) - start)};
    out = put(out, hideCursor);
    out = put(out, endUpdate);
    return {start, static_cast<std::size_t>(out - start)};
}

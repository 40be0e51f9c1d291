// Turns successive cell grids into the bytes that bring a terminal's screen
// from the grid shown last to the next one: only cells that changed are sent,
// a colour code only where the colours change, a cursor move only where
// unchanged cells are skipped. The whole frame is one synchronized update.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/frame.h"

class TerminalEncoder {
public:
    TerminalEncoder();

    // The terminal's size in cells. The grid is centred in a larger terminal;
    // a smaller one shows its top-left part. The next frame is drawn whole.
    void setTerminalSize(int columns, int rows);

    // The next frame clears the screen and draws every cell.
    void redrawAll() { drawAll = true; }

    // The bytes that show `cells`; valid until the next call. Allocates nothing.
    std::string_view encode(const CellGrid& cells);

private:
    struct Code {
        std::array<char, 4> bytes;
        std::uint8_t length;
    };

    char* moveCursor(char* out, int column, int row);
    char* setColours(char* out, int foreground, int background);

    std::array<Code, 256> glyphs;  // code page 437 as UTF-8
    std::unique_ptr<char[]> output;
    CellGrid shown{};  // what the terminal shows now

    int terminalColumns = frameColumns;
    int terminalRows = frameRows;
    int originColumn = 0;  // where grid cell (0, 0) sits on the terminal
    int originRow = 0;
    int visibleColumns = frameColumns;
    int visibleRows = frameRows;
    bool drawAll = true;

    // What the terminal's cursor and colours are; -1 when not known.
    int cursorColumn = -1;
    int cursorRow = -1;
    int foregroundNow = -1;
    int backgroundNow = -1;
};

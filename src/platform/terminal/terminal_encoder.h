// Turns successive cell grids into the bytes that bring a terminal's screen
// from the grid shown last to the next one. Only cells whose look changed
// are sent, and each in the cheapest way the terminal can be made to show
// it, given the colours it has set and where its cursor stands. The whole
// frame is one synchronized update.
//
// A cell's look is what a person sees: how much of it is ink, and in which
// colours. These ways of showing a cell look the same, and the encoder picks
// whichever costs fewest bytes:
//   - a space in any colour on B, and a full block (219) in B on any colour,
//     and any character in B on B: the whole cell in B;
//   - a light shade (176) in A on B and a dark shade (178) in B on A: a
//     quarter of the cell in A, the rest in B (the two patterns are each
//     other's inverse);
//   - a medium shade (177) in A on B and in B on A: half in each;
//   - code 0 and the space: both blank.
// Any other character shows only as itself in its own two colours.
//
// Where the bytes go, and how few are spent:
//   - one colour sequence sets both colours, in the short SGR forms
//     (30-37 / 90-97, 40-47 / 100-107); a colour nobody sees (the ink of a
//     space, the paper of a full block) is left as it is;
//   - within a row, a few unchanged cells are printed again when that is
//     shorter than stepping over them, and a tab (one byte) steps to the
//     next multiple of eight columns: every whole redraw sets the tab stops
//     there and nowhere else, which is where a terminal has them to begin
//     with, and leaves them so;
//   - a new row is reached by line feeds, carriage return, tabs and short
//     relative moves when they are shorter than an absolute move. This relies on the
//     terminal's output processing being off (a line feed only goes down),
//     as the console sets it.
// Each row's choice is exact: a shortest path over the colours the terminal
// may hold after every cell.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/frame.h"
#include "platform/terminal/terminal_moves.h"
#include "text/fitted_picture.h"

class TerminalEncoder {
public:
    TerminalEncoder();
    ~TerminalEncoder();

    // The terminal's size in cells, and how much of every grid is the
    // picture: its top-left `picture` cells. The picture is centred in a
    // larger terminal; a smaller one shows its top-left part. With `onBlack`
    // the rest of the screen is black, else the terminal's own background.
    // The next frame is drawn whole.
    void setTerminalSize(int columns, int rows, PictureSize picture = {frameColumns, frameRows},
                         bool onBlack = false);
    // Bytes written after the clear of every whole redraw, outside the
    // picture (a hint); they may leave the cursor and colours anywhere.
    void setSurround(std::string_view text);

    // The next frame clears the screen and draws every cell.
    void redrawAll() { drawAll = true; }

    // The bytes that show `cells`; valid until the next call. Allocates nothing.
    std::string_view encode(const CellGrid& cells);

private:
    struct Code {
        std::array<char, 4> bytes;
        std::uint8_t length;
    };
    struct RowPlan;

    char* encodeRow(char* out, const std::uint16_t* next, std::uint16_t* now, int row, bool whole);

    std::array<Code, 256> glyphs;  // code page 437 as UTF-8
    std::unique_ptr<char[]> output;
    std::unique_ptr<RowPlan> plan;
    CellGrid shown{};  // the look of every cell the terminal shows now
    CellGrid sent{};   // the cells those looks were made from

    int terminalColumns = frameColumns;
    int terminalRows = frameRows;
    int originColumn = 0;  // where grid cell (0, 0) sits on the terminal
    int originRow = 0;
    int visibleColumns = frameColumns;
    int visibleRows = frameRows;
    bool drawAll = true;
    bool black = false;
    std::string surround;

    // What the terminal's cursor and colours are; -1 when not known.
    CursorPlace cursor;
    int foregroundNow = -1;
    int backgroundNow = -1;
};

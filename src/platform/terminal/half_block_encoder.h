// Turns successive fitted pictures into the bytes that bring a terminal from
// the picture shown last to the next one, in upper half blocks: every cell
// shows two samples, the upper one as the character's ink, the lower one as
// its paper. The colours are 24-bit, or the nearest of the 256-colour
// palette's cube and grey ramp (its first 16 colours are left out: every
// terminal has its own idea of them).
//
// As with the grid's encoder, only cells whose colours changed are sent
// (in 24 bits, while the picture moves, changed by more than a few levels),
// each in the cheapest way given the colours the terminal holds: an upper
// half block in A on B looks the same as a lower half block in B on A, and
// a cell of one colour is a space on it. Gaps between changed cells are
// stepped over, or printed again where that is shorter. The whole frame is
// one synchronized update.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_moves.h"
#include "text/fitted_picture.h"

enum class HalfBlockColours {
    direct,      // 24-bit
    palette256,  // the nearest of colours 16-255
};

class HalfBlockEncoder {
public:
    explicit HalfBlockEncoder(HalfBlockColours colours);
    ~HalfBlockEncoder();

    // The terminal's size and the picture's, in cells; the picture is
    // centred on black. The next frame is drawn whole.
    void setTerminalSize(int columns, int rows, PictureSize picture);
    // Bytes written after the clear of every whole redraw, outside the
    // picture (a hint). At most 1 KB.
    void setSurround(std::string_view text);
    // The next frame clears the screen and draws every cell.
    void redrawAll() { drawAll = true; }

    // The bytes that show `samples`, the picture's width by twice its height,
    // in the frame's pixel format; valid until the next call.
    std::string_view encode(std::span<const std::uint32_t> samples);

    // The palette colour (16-255) nearest to an sRGB colour.
    static int nearestPaletteColour(std::uint32_t pixel);

private:
    // A cell's two colours: 24-bit values, or palette numbers.
    struct Cell {
        std::int32_t top;
        std::int32_t bottom;
        bool operator==(const Cell&) const = default;
    };
    struct Writing;
    static bool differs(Cell a, Cell b, int tolerance);

    int colourCost(const Writing& writing) const;
    bool needs(int wanted, int now) const;
    // Writes a cell; `shownCell` becomes what it then shows.
    char* write(char* out, const Writing& writing, Cell& shownCell);
    Writing cheapestWriting(Cell cell) const;
    char* putColour(char* out, int colour, bool background) const;

    HalfBlockColours colours;
    std::vector<char> output;
    std::vector<Cell> shown;  // what every cell of the picture shows now
    std::vector<Cell> next;    // what they are to show
    std::vector<Cell> before;  // what the frame before asked for
    std::string surround;

    int terminalColumns = 0;
    int terminalRows = 0;
    PictureSize picture;
    int originColumn = 0;
    int originRow = 0;
    bool drawAll = true;
    int tolerance = 0;

    // What the terminal's cursor and colours are; -1 when not known.
    CursorPlace cursor;
    int foregroundNow = -1;
    int backgroundNow = -1;
};

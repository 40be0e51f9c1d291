// What a terminal is sent for every frame: the grid's own cells where the
// terminal has room for all 80x50 of them (the show's look), else the whole
// frame fitted into the cells the terminal has, from its true colours: upper
// half blocks in as many colours as the terminal shows, or, for "ascii",
// glyphs matched to the grey frame resampled to those cells. Which one
// follows the terminal's size from frame to frame, unless the user chose.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "platform/terminal/half_block_encoder.h"
#include "platform/terminal/terminal_encoder.h"
#include "text/converters.h"
#include "text/fitted_picture.h"

enum class TerminalColours {
    sixteen,
    palette256,
    direct,  // 24-bit
};

// The colours a terminal shows, from its COLORTERM and TERM (either may be
// null): 24-bit where COLORTERM says "truecolor" or "24bit", the 256-colour
// palette where TERM names it, else the 16 colours.
TerminalColours terminalColoursFrom(const char* colorTerm, const char* term);

// The line said before the show takes a terminal of `columns` x `rows` over,
// else "" when it shows the grid whole or fitting is what was asked for.
std::string terminalSizeNotice(int columns, int rows, FitChoice choice);

class TerminalPainter {
public:
    TerminalPainter(CellMode mode, FitChoice choice, TerminalColours colours);

    // The terminal's size in cells, and its size in pixels where it tells
    // (0 when not: its cells are taken to be twice as tall as wide). The
    // next frame is drawn whole.
    void setTerminalSize(int columns, int rows, int pixelWidth = 0, int pixelHeight = 0);
    // The next frame clears the screen and draws everything.
    void redrawAll();

    // True when the frame is fitted rather than shown as the grid's cells.
    bool fitting() const { return fitted.has_value(); }
    // The fitted picture's size in cells.
    PictureSize pictureSize() const { return fitted.value_or(PictureSize{}); }

    // The bytes that show this frame: its cells, and the true-colour frame
    // they were made from. Valid until the next call.
    std::string_view paint(const CellGrid& cells, const FrameBuffer& drawn);

    // The cells that show this frame, for a painter in the 16 colours or in
    // "ascii" (one that draws cells, not half blocks): the grid itself, or
    // the frame fitted into the top-left pictureSize() cells of a grid.
    // Valid until the next call.
    const CellGrid& shownCells(const CellGrid& cells, const FrameBuffer& drawn);

private:
    void fitHint(int columns, int rows, PictureSize picture);

    CellMode mode;
    FitChoice choice;
    TerminalColours colours;
    TerminalEncoder cellEncoder;
    std::unique_ptr<HalfBlockEncoder> halfBlocks;  // for 256 and 24-bit colours
    std::optional<PictureSize> fitted;
    FrameResampler resampler;
    std::vector<std::uint32_t> samples;
    CellGrid fittedCells{};
};

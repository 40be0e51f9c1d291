/*
 * Decides whether a terminal gets the grid's own cells or a fitted picture, and produces the bytes
 * for each frame. setTerminalSize makes that choice and sizes the resampler, the sample buffer and
 * the encoder to match, so it must run again whenever the terminal changes size. paint then
 * follows the choice: fitted frames are resampled into `samples`, which go straight to the
 * half-block encoder or are turned into cells by shownCells for the cell encoder.
 */
#include "platform/terminal/terminal_painter.h"

#include <limits>
#include <span>

#include "platform/terminal/terminal_moves.h"
#include "text/code_page.h"

namespace {

constexpr std::uint16_t upperHalfBlock = 223;  // code page 437's upper half block

// Where the grid's cells fit whole, they are shown.
bool gridFits(int columns, int rows)
{
    return columns >= frameColumns && rows >= frameRows;
}

std::string sizeText(int columns, int rows)
{
    return std::to_string(columns) + "x" + std::to_string(rows);
}

// The nearest of the 16 console colours, all of them: a half block has no
// use for the shade converter's reasons to leave one out.
int nearestConsoleColour(std::uint32_t pixel)
{
    // Red is the lowest byte, then green, then blue; the top byte is ignored. 0x00FF8000 gives red
    // 0, green 128, blue 255.
    const int r = static_cast<int>(pixel & 255), g = static_cast<int>(pixel >> 8 & 255),
              b = static_cast<int>(pixel >> 16 & 255);
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (int colour = 0; colour < 16; ++colour) {
        const ConsoleRgb& c = consoleRgb[static_cast<std::size_t>(colour)];
        const int distance = (r - c.red) * (r - c.red) + (g - c.green) * (g - c.green) + (b - c.blue) * (b - c.blue);
        // Strictly less, so the lower colour number wins a tie.
        if (distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

TerminalColours terminalColoursFrom(const char* colorTerm, const char* term)
{
    const std::string_view colours = colorTerm ? colorTerm : "";
    if (colours == "truecolor" || colours == "24bit")
        return TerminalColours::direct;
    if (term && std::string_view(term).find("256color") != std::string_view::npos)
        return TerminalColours::palette256;
    return TerminalColours::sixteen;
}

std::string terminalSizeNotice(int columns, int rows, FitChoice choice)
{
    if (gridFits(columns, rows) || choice == FitChoice::fit)
        return {};
    const std::string found = "this terminal has " + sizeText(columns, rows) + " cells";
    if (choice == FitChoice::cells)
        return found + "; the show needs " + sizeText(frameColumns, frameRows) + " and will be cut";
    return found + ": the show is fitted into them (" + sizeText(frameColumns, frameRows) +
           " or more shows its full look)";
}

TerminalPainter::TerminalPainter(CellMode cellMode, FitChoice fitChoice, TerminalColours terminalColours)
    : mode(cellMode), choice(fitChoice), colours(terminalColours)
{
    // In the other modes the pointer stays null, and later tests of it pick the cell encoder
    // instead.
    if (mode == CellMode::colour && colours != TerminalColours::sixteen)
        halfBlocks = std::make_unique<HalfBlockEncoder>(
            colours == TerminalColours::direct ? HalfBlockColours::direct : HalfBlockColours::palette256);
}

void TerminalPainter::setTerminalSize(int columns, int rows, int pixelWidth, int pixelHeight)
{
    const bool fit = choice == FitChoice::fit || (choice == FitChoice::automatic && !gridFits(columns, rows));
    if (!fit) {
        fitted.reset();
        // Drops the hint of an earlier fitted size, which would otherwise be written again at each
        // whole redraw.
        cellEncoder.setSurround("");
        cellEncoder.setTerminalSize(columns, rows);
        return;
    }
    // The cell's shape as the terminal reports it, else twice as tall as wide.
    double cellWidth = 1.0, cellHeight = 2.0;
    // Zero columns or rows would divide by zero. A window of 800x600 pixels with 100x30 cells
    // gives cells of 8 by 20.
    if (pixelWidth > 0 && pixelHeight > 0 && columns > 0 && rows > 0) {
        cellWidth = static_cast<double>(pixelWidth) / columns;
        cellHeight = static_cast<double>(pixelHeight) / rows;
    }
    // Only the half-block encoder draws more than a grid's worth of cells.
    const PictureSize picture = halfBlocks ? fittedPictureSize(columns, rows, cellWidth, cellHeight)
                                           : fittedPictureSize(columns, rows, cellWidth, cellHeight,
                                                               frameColumns, frameRows);
    // Without half blocks the picture is capped at the grid's size, because shownCells writes it
    // into `fittedCells`, which holds no more.
    fitted = picture;
    // A picture of 60x20 cells takes 120x40 samples for ascii, else 60x40.
    if (mode == CellMode::ascii)
        resampler.setSize(2 * picture.columns, 2 * picture.rows);  // four quadrants a cell
    else
        resampler.setSize(picture.columns, 2 * picture.rows);  // two halves a cell
    // Needs the resampler's new size, so it comes after setSize. The spans made for each frame
    // cover this whole buffer.
    samples.assign(static_cast<std::size_t>(resampler.width()) * static_cast<std::size_t>(resampler.height()), 0);
    if (halfBlocks)
        halfBlocks->setTerminalSize(columns, rows, picture);
    else
        cellEncoder.setTerminalSize(columns, rows, picture, true);
    fitHint(columns, rows, picture);
}

// Fitted because the terminal is small: where the picture leaves room, a
// hint at the size that shows the full look.
void TerminalPainter::fitHint(int columns, int rows, PictureSize picture)
{
    // Stays empty unless fitting was automatic, and is handed on even then, so that an old hint
    // goes away.
    std::string hint;
    if (choice == FitChoice::automatic) {
        const std::string full = sizeText(frameColumns, frameRows) + " cells";
        const std::string line = "the full look needs " + full;
        const std::string shortLines[] = {"full look:", full};
        // The picture is taken to start at half the spare rows, rounded down, so an odd row falls
        // below it: 30 rows with a picture of 25 leave 2 above and 3 below.
        const int below = rows - ((rows - picture.rows) / 2 + picture.rows);
        const int right = columns - ((columns - picture.columns) / 2 + picture.columns);
        char place[32];
        hint = "\x1b[0;90;40m";
        if (below >= 1 && columns >= static_cast<int>(line.size())) {
            // The hint may be written with the cursor anywhere, so an unknown place forces an
            // absolute move.
            CursorPlace unknown;
            hint.append(place, putCursorMove(place, unknown, (columns - static_cast<int>(line.size())) / 2, rows - 1));
            hint += line;
        } else if (right >= static_cast<int>(full.size()) + 1 && rows >= 2) {
            // One column is left free beside the picture. With 100 columns and 12 to the right,
            // the text starts at column 89 and its 11 characters end at the last one, 99.
            for (int row = 0; row < 2; ++row) {
                CursorPlace unknown;
                hint.append(place, putCursorMove(place, unknown, columns - right + 1, row));
                hint += shortLines[row];
            }
        } else {
            // Without room for either form, the colour sequence goes too.
            hint.clear();
        }
    }
    if (halfBlocks)
        halfBlocks->setSurround(hint);
    else
        cellEncoder.setSurround(hint);
}

void TerminalPainter::redrawAll()
{
    // Both encoders are told, whichever of them is in use.
    cellEncoder.redrawAll();
    if (halfBlocks)
        halfBlocks->redrawAll();
}

std::string_view TerminalPainter::paint(const CellGrid& cells, const FrameBuffer& drawn)
{
    // A terminal with many colours still gets plain cells when the grid is not fitted, so both
    // conditions count.
    if (fitted && halfBlocks) {
        const std::span<std::uint32_t> picture(samples);
        resampler.resampleColour(drawn, picture);
        return halfBlocks->encode(picture);
    }
    return cellEncoder.encode(shownCells(cells, drawn));
}

const CellGrid& TerminalPainter::shownCells(const CellGrid& cells, const FrameBuffer& drawn)
{
    if (!fitted)
        return cells;
    // With half blocks the picture can be larger than `fittedCells`, so only painters without them
    // may get this far.
    const std::span<std::uint32_t> picture(samples);
    const int columns = fitted->columns, rows = fitted->rows;
    if (mode == CellMode::ascii) {
        resampler.resampleGreen(drawn, picture);
        glyphConverter.convert2x2(samples.data(), {0, 0, 2 * columns, 2 * rows}, 2 * columns, 0, 0,
                                  fittedCells.data());
        return fittedCells;
    }
    resampler.resampleColour(drawn, picture);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Each cell row uses two sample rows. With 60 columns, the cell at row 3, column 5
            // takes its top from sample 365 and its bottom from 425.
            const int top = nearestConsoleColour(samples[static_cast<std::size_t>(2 * row * columns + column)]);
            const int bottom =
                nearestConsoleColour(samples[static_cast<std::size_t>((2 * row + 1) * columns + column)]);
            // Rows here are `frameColumns` apart, not `columns`, and cells outside the picture
            // keep their old values. The ink shows the top half and the paper the bottom: top 12
            // over bottom 1 gives 0x1CDF.
            fittedCells[static_cast<std::size_t>(row * frameColumns + column)] =
                static_cast<std::uint16_t>(upperHalfBlock | top << 8 | bottom << 12);
        }
    return fittedCells;
}

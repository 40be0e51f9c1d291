// Bytes per changed cell, frame for frame the same on every run: the show on
// the fixed-step clock (60 frames a second of song), every converted grid
// through the terminal encoder, counted every 5 s of song. The bytes are
// split into colour codes, cursor moves and characters; a changed cell is
// one whose look changed (a shade written with its colours swapped is the
// same look). What the three parts leave of the whole is each frame's
// update bounds and cursor hiding. terminal_figures.sh measures the same on
// the live program.
//
// With a terminal size the frames go through the painter as the live show's
// do: at 80x50 or more the grid's cells, smaller the picture fitted, in the
// colours asked (16, 256 or 24-bit). Every run ends with the whole show's
// bytes a frame and a second, the figure to set beside the 80x50 look's.
//   terminal_bytes [ascii] [COLUMNSxROWS [16|256|24bit]] [SECONDS]
//   (in the directory that holds the song)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/frame.h"
#include "fixed_step_show.h"
#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"
#include "platform/terminal/terminal_painter.h"
#include "program/show_session.h"

namespace {

constexpr int framesPerSecond = 60;
constexpr int secondsPerLine = 5;

// The look of a cell: as the encoder's header describes it.
std::uint16_t lookOf(std::uint16_t cell)
{
    const int character = cell & 255, foreground = cell >> 8 & 15, background = cell >> 12;
    auto make = [](int c, int f, int b) { return static_cast<std::uint16_t>(c | f << 8 | b << 12); };
    if (character == 0 || character == ' ')
        return make(' ', background, background);
    if (character == 219 || foreground == background)
        return make(' ', foreground, foreground);
    if (character == 178)
        return make(176, background, foreground);
    if (character == 177 && foreground > background)
        return make(177, background, foreground);
    return cell;
}

struct Tally {
    long total = 0, colours = 0, moves = 0, characters = 0, changed = 0;

    void count(std::string_view bytes)
    {
        total += static_cast<long>(bytes.size());
        for (std::size_t at = 0; at < bytes.size();) {
            if (bytes[at] == '\x1b') {
                std::size_t end = at + 2;
                while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                              bytes[end] == ';' || bytes[end] == '?'))
                    ++end;
                // The update's bounds and the cursor hiding are neither.
                if (bytes[end] == 'm')
                    colours += static_cast<long>(end + 1 - at);
                else if (bytes[at + 2] != '?')
                    moves += static_cast<long>(end + 1 - at);
                at = end + 1;
            } else if (bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\b' || bytes[at] == '\t') {
                ++moves;
                ++at;
            } else {
                ++characters;
                ++at;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    bool ascii = false;
    double seconds = 600.0;
    int columns = frameColumns, rows = frameRows;
    TerminalColours colours = TerminalColours::sixteen;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "ascii")
            ascii = true;
        else if (word.find('x') != std::string::npos)
            std::sscanf(word.c_str(), "%dx%d", &columns, &rows);
        else if (word == "256")
            colours = TerminalColours::palette256;
        else if (word == "24bit")
            colours = TerminalColours::direct;
        else if (word != "16")
            seconds = std::atof(argv[i]);
    }
    const CellMode mode = ascii ? CellMode::ascii : CellMode::colour;
    if (!startFixedStepShow(framesPerSecond, mode))
        return 1;

    std::printf("%s mode, %dx%d: bytes per changed cell (of which colour codes, moves, characters)\n",
                ascii ? "ascii" : "colour", columns, rows);
    TerminalPainter painter(mode, FitChoice::automatic, colours);
    painter.setTerminalSize(columns, rows);
    long allBytes = 0, frames = 0;
    CellGrid before{};
    Tally tally;
    for (long frame = 0; frame < static_cast<long>(seconds * framesPerSecond); ++frame) {
        if (stepShow(mode, nullptr).over)
            break;
        const std::string_view bytes = painter.paint(cellGrid, drawnFrame());
        allBytes += static_cast<long>(bytes.size());
        ++frames;
        // The first frame draws everything and tells nothing about changes.
        if (frame > 0) {
            for (int i = 0; i < framePixels; ++i)
                tally.changed += lookOf(before[i]) != lookOf(cellGrid[i]);
            tally.count(bytes);
        }
        before = cellGrid;
        if ((frame + 1) % (secondsPerLine * framesPerSecond) == 0) {
            const double changed = static_cast<double>(std::max(tally.changed, 1L));
            std::printf("%4ld s  %5.2f (%4.2f, %4.2f, %4.2f)   %5ld changed cells a frame\n",
                        (frame + 1) / framesPerSecond, static_cast<double>(tally.total) / changed,
                        static_cast<double>(tally.colours) / changed, static_cast<double>(tally.moves) / changed,
                        static_cast<double>(tally.characters) / changed,
                        tally.changed / (secondsPerLine * framesPerSecond));
            tally = {};
        }
    }
    std::printf("whole show: %ld frames, %.0f bytes a frame, %.1f KB a second\n", frames,
                static_cast<double>(allBytes) / static_cast<double>(std::max(frames, 1L)),
                static_cast<double>(allBytes) * framesPerSecond / static_cast<double>(std::max(frames, 1L)) / 1000.0);
    shutdownSound();
    return 0;
}

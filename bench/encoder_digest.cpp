// A digest of every byte the terminal encoder writes, to show that a change
// to the encoder leaves its output exactly as it was: the show's frames on
// the fixed-step clock at several terminal sizes (with a whole redraw now
// and then), random grids of the looks that have several writings, fully
// random grids, and the benchmark's grids.
//   encoder_digest [ascii] [SECONDS]   (in the directory that holds the song)
//   encoder_digest random              (the random grids only)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "fixed_step_show.h"
#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"
#include "platform/terminal/terminal_encoder.h"
#include "program/show_session.h"

namespace {

struct Digest {
    std::uint64_t hash = 1469598103934665603ull;
    long bytes = 0;
    void add(std::string_view text)
    {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        // Frame boundaries count too.
        hash ^= text.size();
        hash *= 1099511628211ull;
        bytes += static_cast<long>(text.size());
    }
    void print(const char* what) const
    {
        std::printf("%-34s %016llx %12ld bytes\n", what, static_cast<unsigned long long>(hash), bytes);
    }
};

struct Size {
    int columns, rows;
};
constexpr Size sizes[] = {{80, 50}, {83, 52}, {70, 40}, {81, 49}, {200, 60}, {9, 3}, {1, 1}};

constexpr std::uint16_t cellOf(int character, int foreground, int background)
{
    return static_cast<std::uint16_t>(character | foreground << 8 | background << 12);
}

void randomGrids()
{
    constexpr int characters[] = {0, ' ', 'A', 176, 177, 178, 219};
    constexpr int colours[] = {0, 1, 4, 9, 15};
    for (int kind = 0; kind < 2; ++kind)
        for (const Size& size : sizes) {
            std::mt19937 random(11 + static_cast<unsigned>(size.columns));
            auto randomCell = [&] {
                if (kind == 1)
                    return static_cast<std::uint16_t>(random());
                return cellOf(characters[random() % std::size(characters)], colours[random() % std::size(colours)],
                              colours[random() % std::size(colours)]);
            };
            TerminalEncoder encoder;
            encoder.setTerminalSize(size.columns, size.rows);
            CellGrid grid;
            for (auto& cell : grid)
                cell = randomCell();
            Digest digest;
            for (int frame = 0; frame < 3000; ++frame) {
                const int changes = 1 << (frame % 13);
                for (int i = 0; i < changes; ++i)
                    grid[random() % framePixels] = randomCell();
                // Now and then a row of runs with gaps, where steps, tabs and
                // reprints compete.
                if (frame % 7 == 3) {
                    const int row = static_cast<int>(random() % frameRows);
                    for (int x = 0; x < frameColumns; ++x)
                        if (random() % 3 == 0)
                            grid[row * frameColumns + x] = randomCell();
                }
                if (frame % 500 == 499)
                    encoder.redrawAll();
                digest.add(encoder.encode(grid));
            }
            char what[64];
            std::snprintf(what, sizeof what, "random %s %dx%d", kind ? "cells" : "looks", size.columns, size.rows);
            digest.print(what);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    bool ascii = false;
    double seconds = 1000.0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "random") {
            randomGrids();
            return 0;
        }
        if (std::string(argv[i]) == "ascii")
            ascii = true;
        else
            seconds = std::atof(argv[i]);
    }
    const CellMode mode = ascii ? CellMode::ascii : CellMode::colour;
    if (!startFixedStepShow(60, mode))
        return 1;

    std::vector<TerminalEncoder> encoders(std::size(sizes));
    std::vector<Digest> digests(std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        encoders[i].setTerminalSize(sizes[i].columns, sizes[i].rows);
    long frames = 0;
    for (; frames < static_cast<long>(seconds * 60); ++frames) {
        if (stepShow(mode, nullptr).over)
            break;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            if (frames % 1000 == 999)
                encoders[i].redrawAll();
            digests[i].add(encoders[i].encode(cellGrid));
        }
    }
    shutdownSound();
    std::printf("%s mode, %ld frames\n", ascii ? "ascii" : "colour", frames);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        char what[64];
        std::snprintf(what, sizeof what, "show %dx%d", sizes[i].columns, sizes[i].rows);
        digests[i].print(what);
    }
    return 0;
}

// Behind the twisted bar: a night sky with a few stars over a floor of
// glowing grid lines that run to the horizon in the middle of the screen.
// Kept dark, since every beat of the drums multiplies the whole frame by up
// to four: then the grid flashes out bright magenta.
#include <cmath>

#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::barBackdrop(IndexedPicture& picture)
{
    using namespace art;
    const Ramp sky = setRamp(picture, 1, 25, {{0, 2, 24}, {16, 6, 44}, {40, 10, 56}});
    const Ramp floor = setRamp(picture, 26, 25, {{24, 4, 36}, {8, 0, 16}});
    const Ramp grid = setRamp(picture, 51, 8, {{64, 24, 64}, {40, 8, 48}});
    const std::uint8_t star = 60;
    picture.palette[star] = {56, 56, 64};

    constexpr int horizon = 25;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (y < horizon) {
                picture.at(x, y) = sky.at((y + 0.5) / horizon);
                continue;
            }
            // The floor seen in perspective: row y lies at a distance
            // proportional to 1 / (y - horizon + 1). A grid line is drawn
            // on the pixel where the distance, or the position across,
            // steps into the next cell of the grid, so lines stay one
            // pixel wide however near they come.
            const double below = y - horizon + 1;
            const auto cellAt = [](double value, double size) { return std::floor(value / size); };
            const bool crossLine = cellAt(24.0 / below, 0.4) != cellAt(24.0 / (below + 1), 0.4);
            const bool lengthLine = cellAt((x - 40) / below, 0.7) != cellAt((x + 1 - 40) / below, 0.7);
            const bool line = crossLine || lengthLine;
            picture.at(x, y) = line ? grid.at(1 - below / 25) : floor.at(below / 25);
        }
    }

    // Star positions from a fixed scatter, denser toward the top.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 80);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % horizon);
        if (((seed >> 20) % 25) > static_cast<std::uint32_t>(y)) picture.at(x, y) = star;
    }
}

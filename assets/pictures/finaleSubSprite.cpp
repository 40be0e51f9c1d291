// Stand-in: a shadow ring around the finale's bright disc.
#include "pictures/picture.h"

// Sets a grey ramp and draws a flat ring at index 200, leaving the pixels inside and outside it
// unwritten.
void paintFinaleSubSprite(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int dx = x - 39;
            const int dy = y - 42;
            const int d2 = dx * dx + dy * dy;
            // The inner radius is included and the outer is not: (9, 42) gives 900 and is painted,
            // (0, 42) gives 1521 and is not.
            if (d2 >= 30 * 30 && d2 < 39 * 39)
                picture.at(x, y) = 200;
        }
}

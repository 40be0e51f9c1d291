// Stand-in: a bright disc filling the 78 x 84 sprite.
#include "pictures/picture.h"

// Fills a pale yellow ramp, then shades a disc about (39, 42) that dims from its centre outward.
void paintFinaleAddSprite(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i * 3 / 4)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int dx = x - 39;
            const int dy = y - 42;
            const int d2 = dx * dx + dy * dy;
            // The largest d2 let in is 1443, giving 255 - 180 = 75, so no disc pixel falls to
            // index 0.
            if (d2 < 38 * 38)
                picture.at(x, y) = static_cast<std::uint8_t>(255 - d2 / 8);
        }
}

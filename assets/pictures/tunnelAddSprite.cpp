// Stand-in: a bright ring in the middle of the frame on a transparent
// background.
#include "pictures/picture.h"

void paintTunnelAddSprite(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i / 2)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int dx = x - 40;
            const int dy = (y - 25) * 2;
            const int d2 = dx * dx + dy * dy;
            if (d2 >= 20 * 20 && d2 < 30 * 30)
                picture.at(x, y) = static_cast<std::uint8_t>(255 - (d2 - 400) / 4);
        }
}

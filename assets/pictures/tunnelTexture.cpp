// Stand-in: a checkerboard of 32-texel squares, shaded across each square,
// in greens.
#include "pictures/picture.h"

void paintTunnelTexture(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i / 2)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool light = ((x / 32) + (y / 32)) % 2 == 0;
            picture.at(x, y) = static_cast<std::uint8_t>((light ? 128 : 0) + (x % 32) * 4);
        }
}

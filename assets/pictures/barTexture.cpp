// Stand-in: warm horizontal bands crossed by a dark seam every 64 columns,
// so the twist of the bar shows.
#include "pictures/picture.h"

void paintBarTexture(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3 / 4),
                              static_cast<std::uint8_t>(i / 4)};
    for (int y = 0; y < picture.height; ++y) {
        const int band = 64 + (y * 191 / (picture.height - 1));
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(x % 64 < 4 ? band / 4 : band);
    }
}

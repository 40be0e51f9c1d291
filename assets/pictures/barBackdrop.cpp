// Stand-in: a dark blue sky, lighter toward the bottom.
#include "pictures/picture.h"

void paintBarBackdrop(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i / 8), static_cast<std::uint8_t>(i / 4),
                              static_cast<std::uint8_t>(i / 2 + 16)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(y * 255 / (picture.height - 1));
}

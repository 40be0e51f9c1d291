// Stand-in: a bright cross through the middle of the frame.
#include "pictures/picture.h"

#include <cstdlib>

void paintOpeningAddSprite(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int dx = std::abs(x - 40);
            const int dy = std::abs(y - 25);
            if (dx < 4 || dy < 3)
                picture.at(x, y) = static_cast<std::uint8_t>(255 - (dx < 4 ? dy * 4 : dx * 2));
        }
}

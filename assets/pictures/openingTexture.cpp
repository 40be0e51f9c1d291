// Stand-in: the x-or pattern in a full spectrum of reds and blues, which
// shows every turn and zoom of the rotozoomer.
#include "pictures/picture.h"

void paintOpeningTexture(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 3),
                              static_cast<std::uint8_t>(255 - i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(x ^ y);
}

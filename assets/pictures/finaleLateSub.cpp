// Stand-in: dark vertical bars every ten columns.
#include "pictures/picture.h"

// Sets a grey ramp and paints four columns of every ten, the index rising by one per row from 160.
void paintFinaleLateSub(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i)};
    // Row 95 reaches index 255; a row beyond it would wrap to 0.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (x % 10 < 4)
                picture.at(x, y) = static_cast<std::uint8_t>(160 + y);
}

// Stand-in: bright horizontal bars every eight rows.
#include "pictures/picture.h"

// Sets a blue-leaning ramp and paints three rows of every eight, the index falling by one per
// column from the left.
void paintFinaleLateAdd(IndexedPicture& picture)
{
    // Starts at 1, so entry 0 keeps the colour it had.
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(i * 3 / 4),
                              static_cast<std::uint8_t>(i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (y % 8 < 3)
                picture.at(x, y) = static_cast<std::uint8_t>(255 - x);
}

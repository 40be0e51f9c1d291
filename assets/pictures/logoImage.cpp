// Stand-in: a bold striped diamond, 80 columns wide and 101 rows tall, on a
// transparent background.
#include "pictures/picture.h"

#include <cstdlib>

void paintLogoImage(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2),
                              static_cast<std::uint8_t>(255 - i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int distance = std::abs(x - 40) * 5 + std::abs(y - 50) * 4;
            if (distance < 200)
                picture.at(x, y) = static_cast<std::uint8_t>((y / 4) % 2 == 0 ? 255 - distance / 2 : 100);
        }
}

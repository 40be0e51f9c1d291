// Stand-in: concentric squares around the texture's centre, in violets.
#include "pictures/picture.h"

#include <algorithm>
#include <cstdlib>

// Fills a violet ramp and indexes it by square distance from (128, 128), in alternating bright and
// dark bands eight texels wide.
void paintFinaleTextureB(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i * 3 / 4), static_cast<std::uint8_t>(i / 4),
                              static_cast<std::uint8_t>(i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int ring = std::max(std::abs(x - 128), std::abs(y - 128));
            // Even bands darken outward and odd ones brighten: ring 20 gives 255 - 20 = 235, ring
            // 12 gives 6.
            picture.at(x, y) = static_cast<std::uint8_t>((ring / 8) % 2 == 0 ? 255 - ring : ring / 2);
        }
}

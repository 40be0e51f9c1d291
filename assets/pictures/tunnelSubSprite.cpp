// Stand-in: a dark frame around the edges, fading toward the centre.
#include "pictures/picture.h"

#include <algorithm>

// Fills a grey ramp and shades a border by distance to the nearest edge, leaving the middle
// unwritten.
void paintTunnelSubSprite(IndexedPicture& picture)
{
    for (int i = 1; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(i)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Vertical distance counts double, so the border is 16 columns wide but 8 rows high;
            // its innermost step, edge 15, still gives index 15.
            const int edge = std::min({x, y * 2, picture.width - 1 - x, (picture.height - 1 - y) * 2});
            if (edge < 16)
                picture.at(x, y) = static_cast<std::uint8_t>(255 - edge * 16);
        }
}

// Stand-in: rings around the texture's centre, in fiery colours.
#include "pictures/picture.h"

// Fills an orange ramp and indexes it by squared distance from (128, 128), so equal steps of
// colour narrow outward.
void paintTunnel2Texture(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2),
                              static_cast<std::uint8_t>(i / 8)};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int dx = x - 128;
            const int dy = y - 128;
            // The cast wraps at 256: radius 128 gives 16384 / 64 = 256, index 0, and the ramp
            // starts over.
            picture.at(x, y) = static_cast<std::uint8_t>((dx * dx + dy * dy) / 64);
        }
}

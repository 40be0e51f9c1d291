// Stand-in: diagonal stripes, 16 texels wide, in golds.
#include "pictures/picture.h"

// Fills a gold ramp, then alternates flat bright stripes with shaded ones along x + y.
void paintMeshTexture(IndexedPicture& picture)
{
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 / 8),
                              static_cast<std::uint8_t>(i / 3)};
    // The shaded stripes run from 48 to 168 with x % 16, staying below the flat 240.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(((x + y) / 16) % 2 == 0 ? 240 : 48 + (x % 16) * 8);
}

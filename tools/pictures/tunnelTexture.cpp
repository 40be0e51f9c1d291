// The first tunnel's walls: steel-blue plates in a staggered grid, each
// bevelled (light on its upper left, shadow on its lower right) and a
// little differently tinted, with glowing cyan seams between them; here and
// there a plate is a lit amber panel. Plates are 32 rows round the tunnel
// and 16 columns along it, so the pattern repeats exactly at the edges.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::tunnelTexture(IndexedPicture& picture)
{
    using namespace art;
    const Ramp steel = setRamp(picture, 1, 96, {{4, 10, 40}, {20, 50, 120}, {70, 120, 200}, {190, 220, 255}});
    const Ramp seam = setRamp(picture, 97, 32, {{0, 90, 140}, {40, 230, 255}, {230, 255, 255}});
    const Ramp light = setRamp(picture, 129, 32, {{120, 40, 0}, {255, 150, 0}, {255, 240, 120}});

    constexpr int plateRows = 32;
    constexpr int plateColumns = 16;
    constexpr int seamWidth = 2;
    constexpr int bevel = 3;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int band = x / plateColumns;
            // Every other band of plates is shifted half a plate round.
            const int shiftedY = (y + (band % 2) * plateRows / 2) % picture.height;
            const int plate = shiftedY / plateRows;
            const int px = x % plateColumns;
            const int py = shiftedY % plateRows;
            if (px < seamWidth || py < seamWidth) {
                const double glow = 1 - 0.3 * std::abs(2 * (px < seamWidth ? px : py) - 1);
                picture.at(x, y) = seam.at(glow);
                continue;
            }
            const int u = px - seamWidth;
            const int v = py - seamWidth;
            const int w = plateColumns - seamWidth;
            const int h = plateRows - seamWidth;
            // A random value per plate: the noise at a lattice point is
            // that point's own value.
            const double tint = tilingNoise(band * 1.0, plate * 1.0, 256, 7);
            double level = 0.35 + 0.25 * tint;
            if (u < bevel || v < bevel) level += 0.35;
            else if (u >= w - bevel || v >= h - bevel) level -= 0.3;
            // One plate in ten is a lit panel, glowing hottest in its middle.
            if (tint > 0.9) {
                const double dx = std::fabs(u - (w - 1) / 2.0) / (w / 2.0);
                const double dy = std::fabs(v - (h - 1) / 2.0) / (h / 2.0);
                picture.at(x, y) = light.at(1 - std::max(dx, dy));
                continue;
            }
            picture.at(x, y) = steel.at(level);
        }
    }
}

// The first tunnel's overlay shadow, pulsing with it: a dark rim round the
// frame and the letters, and a vignette that darkens the screen's corners
// so the tunnel seems to deepen as the overlay comes in.
#include <cmath>

#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::tunnelSubSprite(IndexedPicture& picture)
{
    using namespace art;
    IndexedPicture overlay = picture;
    paint::tunnelAddSprite(overlay);

    const Ramp shade = setRamp(picture, 1, 64, {{12, 12, 12}, {255, 255, 255}});

    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Elliptical distance from the middle: 1 at the edges' midpoints.
            const double dx = (x + 0.5 - 40) / 40;
            const double dy = (y + 0.5 - 25) / 25;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 0.8) picture.at(x, y) = shade.at(smoothstep(0.8, 1.4, d) * 0.7);
        }

    paintMask(picture, dilated(coverage(overlay), 1.5), shade.at(1));
}

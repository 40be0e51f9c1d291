// The mesh's environment map: a chrome ball reflecting a blue sky over a
// glowing horizon and a dark floor, with a sun above and left of the
// viewer. The renderer looks a vertex up by the screen direction of its
// normal, (u, v) = 32 + 32 * (column, row) of the unit normal taken in
// screen units (columns, rows and depth). The camera's perspective scale
// squeezes depth against screen units by about k = 256 / 1000, so a texel
// at distance rho from the centre stands for a normal at the angle
// theta = atan(k * rho / sqrt(1 - rho^2)) from the line of sight. The ball
// is painted by that angle; nearly everything beyond 45 degrees falls into
// the outermost ring of texels.
// Only the 65 x 65 corner is ever read; the rest is left black.
#include <algorithm>
#include <cmath>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"

namespace {

using namespace art;

struct Direction {
    double right, up, toViewer;
};

}  // namespace

void paint::meshTexture(IndexedPicture& picture)
{
    const Ramp sky =
        setRamp(picture, 1, 64, {{10, 20, 110}, {30, 90, 220}, {140, 210, 255}, {235, 250, 255}});
    const Ramp floor =
        setRamp(picture, 65, 64, {{20, 5, 30}, {110, 30, 60}, {240, 120, 40}, {255, 220, 120}});
    const Ramp sun = setRamp(picture, 129, 32, {{255, 250, 200}, {255, 255, 255}});

    constexpr double k = 0.256;
    const Direction light{-0.45, 0.55, 0.70};
    for (int v = 0; v < 65; ++v) {
        for (int u = 0; u < 65; ++u) {
            // The texel's centre relative to the ball's, in normal units;
            // the corners beyond the ball's edge take the edge's normal.
            const double cx = (u - 31.5) / 32;
            const double cy = (v - 31.5) / 32;
            const double rho = std::sqrt(cx * cx + cy * cy);
            const double r = std::min(rho, 0.999);
            const double theta = exactAtan2(k * r, std::sqrt(1 - r * r));
            const double phi = exactAtan2(cy, cx);
            // The unit normal, screen rows growing downward, and the view
            // ray (0, 0, -1) reflected about it.
            const double s = exactSin(theta);
            const Direction n{s * exactCos(phi), -s * exactSin(phi), exactCos(theta)};
            const Direction reflected{2 * n.toViewer * n.right, 2 * n.toViewer * n.up,
                                      2 * n.toViewer * n.toViewer - 1};

            const double sunAlignment = reflected.right * light.right + reflected.up * light.up +
                                        reflected.toViewer * light.toViewer;
            // The outermost ring of texels holds every normal more than
            // about 45 degrees from the line of sight, half of what a tube
            // shows: darkened, it rounds the tubes off and parts them where
            // they cross.
            if (rho > 0.968) {
                picture.at(u, v) = cy < 0 ? sky.at(0.08) : floor.at(0.12);
                continue;
            }
            if (sunAlignment > 0.97) {
                picture.at(u, v) = sun.at((sunAlignment - 0.97) / 0.03);
                continue;
            }
            if (reflected.up >= 0) {
                // Sky: pale at the horizon, deep blue overhead.
                picture.at(u, v) = sky.at(1 - std::sqrt(reflected.up) * 0.95);
                continue;
            }
            // Floor: glowing at the horizon, dark straight below.
            picture.at(u, v) = floor.at(1 - std::sqrt(-reflected.up));
        }
    }
}

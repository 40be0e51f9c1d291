// A twelve-fold rosette centred on the texture's middle, where the
// rotozoomer turns it: a pale blue star, ice-blue petals, a ring of violet
// jewels and blue spiral arms, each shape shaded brightest along its spine
// so it reads as raised. All of it in blues and violets: the finale adds
// this picture and its honeycomb partner four layers deep, and colours of
// one family add up to brighter colours of that family instead of grey.
#include <cmath>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"

namespace {

using namespace art;

double fraction(double x)
{
    return x - std::floor(x);
}

}  // namespace

void paint::openingTexture(IndexedPicture& picture)
{
    const Ramp spiral = setRamp(picture, 1, 40, {{0, 0, 50}, {20, 40, 170}, {90, 90, 255}});
    const Ramp petal =
        setRamp(picture, 41, 60, {{0, 30, 110}, {0, 140, 230}, {0, 230, 255}, {150, 255, 255}});
    const Ramp star = setRamp(picture, 101, 50, {{30, 50, 210}, {90, 160, 255}, {190, 235, 255}});
    const Ramp jewel = setRamp(picture, 151, 50, {{90, 0, 120}, {220, 30, 240}, {255, 130, 255}});
    const Ramp rim = setRamp(picture, 201, 40, {{40, 10, 120}, {120, 70, 240}, {210, 180, 255}});

    const double centre = 128;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = y + 0.5 - centre;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = exactAtan2(dy, dx);
            // Angle within one twelfth of the turn, -0.5..0.5, 0 on a spine.
            const double sector = fraction(a * 12 / twoPi + 0.5) - 0.5;
            const double sector24 = fraction(a * 24 / twoPi) - 0.5;

            // Star: twelve points reaching out to radius 26.
            const double starEdge = 10 + 16 * (1 - 2 * std::fabs(sector));
            if (r < starEdge) {
                picture.at(x, y) = star.at(1 - r / starEdge * 0.8 - std::fabs(sector) * 0.6);
                continue;
            }
            // Petals between the star's points, out to radius 56.
            const double offset = fraction(a * 12 / twoPi) - 0.5;
            const double petalWidth = 0.5 * exactSin(pi * clamp01((r - 14) / 42));
            if (r < 58 && std::fabs(offset) < petalWidth) {
                const double spine = 1 - std::fabs(offset) / petalWidth;
                picture.at(x, y) = petal.at(0.25 + 0.75 * spine - 0.25 * (r - 14) / 42);
                continue;
            }
            // A ring of jewels, one per star point.
            const double along = sector * twoPi / 12 * 66;
            const double jewelDist = std::sqrt((r - 66) * (r - 66) + along * along);
            if (jewelDist < 7) {
                picture.at(x, y) = jewel.at(1 - jewelDist / 7 * 0.85);
                continue;
            }
            // A bright rim band with notches between the jewels.
            if (r > 80 && r < 92 - 6 * std::fabs(sector24) * 2) {
                picture.at(x, y) = rim.at(1 - std::fabs(r - 85) / 7);
                continue;
            }
            // Beyond the rim, a spike widening outward behind every point.
            if (r > 100 && r < 128 && std::fabs(sector) < 0.18 * (r - 100) / 28 + 0.05) {
                picture.at(x, y) = petal.at(0.3 + 0.7 * (1 - std::fabs(sector) / 0.23));
                continue;
            }
            // Blue spiral arms behind everything.
            const double arms = fraction(a * 6 / twoPi + exactLog(r + 1) * 1.6);
            picture.at(x, y) = spiral.at((1 - std::fabs(arms - 0.5) * 2) * clamp01(0.3 + r / 60));
        }
    }
}

// The finale's second layer: a honeycomb spreading from a white cell in the
// texture's middle in rings, each ring a colour of its own, cyan, blue,
// violet and sky blue, every cell domed (light at its centre) and rimmed
// with its brightest colour, set in dark walls. Blues and violets like the
// rosette it is stacked with, so the layers add up without turning grey.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"

namespace {

struct Hex {
    int q, r;
};

// The cell of pointy-topped hexagons of the given size (centre to corner)
// holding the point, in axial coordinates.
Hex hexAt(double x, double y, double size)
{
    const double q = (std::sqrt(3.0) / 3 * x - y / 3) / size;
    const double r = (2.0 / 3 * y) / size;
    const double s = -q - r;
    double rq = std::round(q);
    double rr = std::round(r);
    const double rs = std::round(s);
    const double dq = std::fabs(rq - q);
    const double dr = std::fabs(rr - r);
    const double ds = std::fabs(rs - s);
    if (dq > dr && dq > ds) rq = -rr - rs;
    else if (dr > ds) rr = -rq - rs;
    return {static_cast<int>(rq), static_cast<int>(rr)};
}

int hexDistance(Hex h)
{
    return (std::abs(h.q) + std::abs(h.r) + std::abs(h.q + h.r)) / 2;
}

}  // namespace

void paint::finaleTextureB(IndexedPicture& picture)
{
    using namespace art;
    const Ramp rings[4] = {
        setRamp(picture, 1, 48, {{0, 20, 40}, {0, 170, 200}, {60, 255, 255}}),
        setRamp(picture, 49, 48, {{0, 0, 60}, {0, 40, 230}, {60, 110, 255}}),
        setRamp(picture, 97, 48, {{30, 0, 60}, {140, 0, 230}, {220, 60, 255}}),
        setRamp(picture, 145, 48, {{0, 10, 70}, {0, 110, 255}, {60, 200, 255}}),
    };
    const Ramp wall = setRamp(picture, 193, 32, {{0, 30, 80}, {0, 0, 30}});
    const Ramp heart = setRamp(picture, 225, 31, {{60, 90, 255}, {180, 220, 255}, {255, 255, 255}});

    constexpr double cellSize = 13;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double px = x + 0.5 - 128;
            const double py = y + 0.5 - 128;
            const Hex cell = hexAt(px, py, cellSize);
            const double cx = cellSize * std::sqrt(3.0) * (cell.q + cell.r / 2.0);
            const double cy = cellSize * 1.5 * cell.r;
            // Distance from the cell centre as a fraction of the way to its
            // wall: the largest projection onto the three wall normals.
            const double dx = px - cx;
            const double dy = py - cy;
            const double inradius = cellSize * std::sqrt(3.0) / 2;
            double edge = 0;
            for (int k = 0; k < 3; ++k) {
                const double a = pi / 3 * k;
                edge = std::max(edge, std::fabs(dx * exactCos(a) + dy * exactSin(a)) / inradius);
            }
            if (edge > 0.88) {
                picture.at(x, y) = wall.at((edge - 0.88) / 0.12);
                continue;
            }
            const int ring = hexDistance(cell);
            const Ramp& ramp = ring == 0 ? heart : rings[(ring - 1) % 4];
            if (edge > 0.74) {
                picture.at(x, y) = ramp.at(0.95);
                continue;
            }
            picture.at(x, y) = ramp.at(0.85 - 0.75 * edge);
        }
    }
}

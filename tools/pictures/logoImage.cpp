// The group's emblem, tall enough to swing: a gold hexagon with jewels on
// its corners, framing a cyan one with a six-pointed star at its heart,
// over "HEX" and "MOIRA" in bold letters and three small hexagons. On
// black, which the blit leaves untouched.
#include <cmath>
#include <utility>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

namespace {

using namespace art;

Mask hexagonRing(int width, int height, double cx, double cy, double outer, double inner, double rotation)
{
    Mask ring(width, height);
    fillPolygon(ring, regularPolygon(cx, cy, outer, 6, rotation, cellAspect));
    Mask hole(width, height);
    fillPolygon(hole, regularPolygon(cx, cy, inner, 6, rotation, cellAspect));
    return ring.subtract(hole);
}

}  // namespace

void paint::logoImage(IndexedPicture& picture)
{
    const Ramp gold = setRamp(picture, 1, 32, {{255, 255, 170}, {255, 190, 0}, {190, 70, 0}});
    const Ramp ice = setRamp(picture, 33, 32, {{220, 255, 255}, {0, 200, 255}, {0, 70, 200}});
    const Ramp star = setRamp(picture, 65, 32, {{255, 255, 255}, {255, 110, 230}, {160, 0, 170}});
    const Ramp letters =
        setRamp(picture, 97, 32, {{255, 255, 200}, {255, 200, 40}, {255, 110, 0}, {210, 60, 20}});

    const int w = picture.width;
    const int h = picture.height;
    const double cx = 40;
    const double cy = 22;
    const double outerRadius = 30;

    // The outer hexagon lit from the top, the inner one turned by a twelfth.
    const double top = cy - outerRadius / cellAspect;
    const double span = 2 * outerRadius / cellAspect;
    paintMask(picture, hexagonRing(w, h, cx, cy, outerRadius, 24.5, 0),
              [&](int, int y) { return gold.at((y + 0.5 - top) / span); });
    paintMask(picture, hexagonRing(w, h, cx, cy, 20, 16.5, pi / 6),
              [&](int, int y) { return ice.at((y + 0.5 - top) / span * 1.4 - 0.2); });

    // The star: two triangles, brightest at the middle.
    Mask hexagram(w, h);
    fillPolygon(hexagram, regularPolygon(cx, cy, 14, 3, 0, cellAspect));
    fillPolygon(hexagram, regularPolygon(cx, cy, 14, 3, pi, cellAspect));
    paintMask(picture, hexagram, [&](int x, int y) {
        const double dx = x + 0.5 - cx;
        const double dy = (y + 0.5 - cy) * cellAspect;
        return star.at(std::sqrt(dx * dx + dy * dy) / 14);
    });

    // Jewels on the outer hexagon's corners.
    Mask jewels(w, h);
    for (const Point corner : regularPolygon(cx, cy, 27.2, 6, 0, cellAspect))
        fillPolygon(jewels, regularPolygon(corner.x, corner.y, 3.6, 6, pi / 6, cellAspect));
    paintMask(picture, jewels, [&](int, int y) { return ice.at((y + 0.5 - top) / span * 0.5); });

    // The name, each line shaded from pale gold at its top to red.
    const TextStyle big{.scaleX = 2, .scaleY = 2, .bold = true, .spacing = 1};
    const int lineHeight = fontCapHeight * big.scaleY;
    for (const auto& [lineTop, text] : {std::pair{50, "HEX"}, std::pair{71, "MOIRA"}}) {
        Mask line(w, h);
        drawTextCentred(line, w / 2, lineTop, text, big);
        const int rowTop = lineTop;
        paintMask(picture, line, [&](int, int y) { return letters.at((y - rowTop + 0.5) / lineHeight); });
    }

    // A rule between the lines and three small hexagons under the name.
    Mask ornaments(w, h);
    const Point rule[] = {{14, 67.5}, {40, 66.0}, {66, 67.5}, {40, 69.0}};
    fillPolygon(ornaments, rule);
    for (const int dx : {-12, 0, 12})
        fillPolygon(ornaments, regularPolygon(cx + dx, 94, 4, 6, 0, cellAspect));
    paintMask(picture, ornaments, gold.at(0.3));
}

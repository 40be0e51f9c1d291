// The group's emblem, tall enough to swing: a gold hexagon framing a cyan
// one with a six-pointed star at its heart, over "HEX" and "MOIRA" in
// bold letters. On black, which the blit leaves untouched.
#include <cmath>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

void paintLogoImage(IndexedPicture& picture)
{
    using namespace art;
    const Ramp gold = setRamp(picture, 1, 32, {{255, 255, 170}, {255, 190, 0}, {190, 70, 0}});
    const Ramp ice = setRamp(picture, 33, 32, {{220, 255, 255}, {0, 200, 255}, {0, 70, 200}});
    const Ramp star = setRamp(picture, 65, 32, {{255, 255, 255}, {255, 110, 230}, {160, 0, 170}});
    const Ramp letters = setRamp(picture, 97, 32, {{255, 255, 200}, {255, 200, 40}, {255, 90, 0}, {200, 20, 40}});

    const double cx = 40;
    const double cy = 27;
    const int w = picture.width;
    const int h = picture.height;

    // Outer hexagon ring, lit from the top.
    Mask outer(w, h);
    fillPolygon(outer, regularPolygon(cx, cy, 26, 6));
    Mask hollow(w, h);
    fillPolygon(hollow, regularPolygon(cx, cy, 21, 6));
    outer.subtract(hollow);
    paintMask(picture, outer, [&](int, int y) { return gold.at((y - 1) / 52.0); });

    // Inner hexagon ring, turned by a twelfth.
    Mask inner(w, h);
    fillPolygon(inner, regularPolygon(cx, cy, 18, 6, pi / 6));
    Mask innerHollow(w, h);
    fillPolygon(innerHollow, regularPolygon(cx, cy, 15.5, 6, pi / 6));
    inner.subtract(innerHollow);
    paintMask(picture, inner, [&](int, int y) { return ice.at((y - cy + 18) / 36.0); });

    // The star: two triangles, brightest at the middle.
    Mask hexagram(w, h);
    fillPolygon(hexagram, regularPolygon(cx, cy, 13, 3));
    fillPolygon(hexagram, regularPolygon(cx, cy, 13, 3, pi));
    paintMask(picture, hexagram, [&](int x, int y) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        return star.at(std::sqrt(dx * dx + dy * dy) / 13);
    });

    // Jewels on the outer hexagon's corners.
    Mask jewels(w, h);
    for (const Point corner : regularPolygon(cx, cy, 23.5, 6)) fillDisc(jewels, corner.x, corner.y, 2.6);
    paintMask(picture, jewels, [&](int x, int y) {
        return ice.at(0.1 + 0.25 * ((x + y) % 3));
    });

    // The name, each line shaded from pale gold at its top to red.
    const TextStyle big{.scaleX = 2, .scaleY = 2, .bold = true, .spacing = 1};
    const int lineHeight = fontCapHeight * big.scaleY;
    for (const auto& [top, text] : {std::pair{59, "HEX"}, std::pair{79, "MOIRA"}}) {
        Mask line(w, h);
        drawTextCentred(line, 40, top, text, big);
        const int lineTop = top;
        paintMask(picture, line, [&](int, int y) { return letters.at((y - lineTop + 0.5) / lineHeight); });
    }

    // A rule between the two lines.
    Mask rule(w, h);
    const Point bar[] = {{14, 75.5}, {40, 74.0}, {66, 75.5}, {40, 77.0}};
    fillPolygon(rule, bar);
    paintMask(picture, rule, gold.at(0.3));
}

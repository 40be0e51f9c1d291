// The show's last picture, pulsing in the middle of the screen: a star in a
// gold hexagon inside a rose one, and the group's name beneath.
#include <cmath>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

// Sets up four separate palette runs, entries 1 to 56, then fills a mask for each shape and paints
// it with an index chosen per pixel. Index 0 is never painted, so the background stays as the
// caller left it. finaleLateSub runs this on a copy to derive its shadow and adds a hexagon at the
// same centre, (40, 21), so the two must move together.
void paint::finaleLateAdd(IndexedPicture& picture)
{
    using namespace art;
    const int w = picture.width;
    const int h = picture.height;
    const double cx = 40;
    const double cy = 21;
    const Ramp star = setRamp(picture, 1, 16, {{255, 255, 255}, {255, 240, 150}, {255, 170, 0}});
    const Ramp gold = setRamp(picture, 17, 16, {{255, 250, 160}, {255, 150, 0}});
    const Ramp rose = setRamp(picture, 33, 16, {{255, 170, 240}, {225, 70, 180}});
    const Ramp name = setRamp(picture, 49, 8, {{255, 255, 255}, {140, 230, 255}});

    const auto ring = [&](double outer, double inner, double rotation) {
        Mask m(w, h);
        fillPolygon(m, regularPolygon(cx, cy, outer, 6, rotation, cellAspect));
        Mask hole(w, h);
        fillPolygon(hole, regularPolygon(cx, cy, inner, 6, rotation, cellAspect));
        return m.subtract(hole);
    };
    // Multiplying by cellAspect undoes the polygon's flattening, so the ramp spans the full
    // radius: rose at row 21 gives (0.5 * 1.5 + 30) / 60 = 0.51. The ramp is held by reference and
    // must outlive the returned lambda.
    const auto shadeByHeight = [&](const Ramp& ramp, double radius) {
        return [&ramp, radius, cy](int, int y) {
            return ramp.at(((y + 0.5 - cy) * cellAspect + radius) / (2 * radius));
        };
    };
    paintMask(picture, ring(30, 26, pi / 6), shadeByHeight(rose, 30));
    // The gold corners reach 21 out and stay within the rose ring's hole, whose sides lie 26 *
    // cos(pi / 6) = 22.5 from the centre.
    paintMask(picture, ring(21, 17, 0), shadeByHeight(gold, 21));

    Mask hexagram(w, h);
    fillPolygon(hexagram, regularPolygon(cx, cy, 10, 3, 0, cellAspect));
    fillPolygon(hexagram, regularPolygon(cx, cy, 10, 3, pi, cellAspect));
    paintMask(picture, hexagram, [&](int x, int y) {
        const double dx = x + 0.5 - cx;
        const double dy = (y + 0.5 - cy) * cellAspect;
        return star.at(std::sqrt(dx * dx + dy * dy) / 10);
    });

    Mask letters(w, h);
    const int nameTop = 42;
    drawTextCentred(letters, w / 2, nameTop, "HEXMOIRA", {.bold = true});
    paintMask(picture, letters, [&](int, int y) { return name.at((y - nameTop + 0.5) / fontCapHeight); });
}

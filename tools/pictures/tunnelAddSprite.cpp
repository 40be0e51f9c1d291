// The first tunnel's overlay, which pulses in and out: a cyan frame round
// the screen with gold hexagons on its corners, and the group's name in
// tall chrome letters along the bottom.
#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

void paint::tunnelAddSprite(IndexedPicture& picture)
{
    using namespace art;
    const int w = picture.width;
    const int h = picture.height;
    const Ramp frame = setRamp(picture, 1, 16, {{200, 255, 255}, {0, 200, 255}, {0, 90, 220}});
    const Ramp gold = setRamp(picture, 17, 8, {{255, 255, 170}, {255, 170, 0}});
    const Ramp chrome =
        setRamp(picture, 25, 14, {{255, 255, 255}, {120, 220, 255}, {30, 60, 200}, {230, 120, 255}});

    Mask border(w, h);
    fillRect(border, 1, 1, w - 2, h - 2);
    Mask inside(w, h);
    fillRect(inside, 3, 3, w - 6, h - 6);
    border.subtract(inside);
    paintMask(picture, border, [&](int x, int y) {
        return frame.at(static_cast<double>(x + y) / (w + h));
    });

    Mask corners(w, h);
    for (const Point c : {Point{5, 5}, Point{w - 5.0, 5}, Point{5, h - 5.0}, Point{w - 5.0, h - 5.0}})
        fillPolygon(corners, regularPolygon(c.x, c.y, 5, 6, 0, cellAspect));
    paintMask(picture, corners, [&](int, int y) { return gold.at(y < h / 2 ? 0.2 : 0.8); });

    Mask name(w, h);
    const int top = 31;
    const TextStyle tall{.scaleX = 1, .scaleY = 2, .bold = true, .spacing = 1};
    drawTextCentred(name, w / 2, top, "HEXMOIRA", tall);
    const int height = fontCapHeight * tall.scaleY;
    paintMask(picture, name, [&](int, int y) { return chrome.at((y - top + 0.5) / height); });
}

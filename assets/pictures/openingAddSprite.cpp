// The title, "QUORVALENTI" in tall chrome letters between two gold rules:
// white at the top, deep blue at the horizon line across the middle,
// glowing pink below. The opening stretches and breathes it over the
// rotozoomer; its subtracted twin shares these pixels with a light palette.
#include <cstdlib>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

void paintOpeningAddSprite(IndexedPicture& picture)
{
    using namespace art;
    const int textTop = 18;
    const TextStyle titleStyle{.scaleX = 1, .scaleY = 2, .bold = true, .spacing = 1};
    const int textHeight = fontCapHeight * titleStyle.scaleY;

    const Ramp chromeTop = setRamp(picture, 1, textHeight / 2,
                                   {{255, 255, 255}, {130, 220, 255}, {40, 110, 240}});
    const Ramp chromeBottom = setRamp(picture, 1 + textHeight / 2, textHeight / 2,
                                      {{90, 20, 150}, {255, 90, 200}, {255, 220, 250}});
    const Ramp gold = setRamp(picture, 32, 8, {{255, 255, 140}, {255, 170, 0}, {170, 70, 0}});

    Mask letters(picture.width, picture.height);
    drawTextCentred(letters, 40, textTop, "QUORVALENTI", titleStyle);
    paintMask(picture, letters, [&](int, int y) {
        const int row = y - textTop;
        return row < textHeight / 2 ? chromeTop.at((row + 0.5) / (textHeight / 2))
                                    : chromeBottom.at((row - textHeight / 2 + 0.5) / (textHeight / 2));
    });

    // Gold rules above and below, tapering to points, with a hexagon
    // set into their middle.
    Mask rules(picture.width, picture.height);
    for (const int y : {textTop - 5, textTop + textHeight + 3}) {
        const Point bar[] = {{4, y + 1.0}, {40, y - 0.6}, {76, y + 1.0}, {40, y + 2.6}};
        fillPolygon(rules, bar);
        const auto hexagon = regularPolygon(40, y + 1.0, 3.6, 6, pi / 6);
        fillPolygon(rules, hexagon);
    }
    paintMask(picture, rules, [&](int x, int) {
        return gold.at(std::abs(x - 40) / 40.0);
    });
}

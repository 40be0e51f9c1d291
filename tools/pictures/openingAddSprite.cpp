// The title, "QUORVALENTI" in tall golden chrome letters between two cyan
// rules: white at the top through gold, deep red at the horizon line
// across the middle, glowing orange below; warm over the blue rosette.
// The opening stretches and breathes it over the rotozoomer; its
// subtracted twin shares these pixels with a light palette.
#include <cstdlib>

#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

void paint::openingAddSprite(IndexedPicture& picture)
{
    using namespace art;
    const int textTop = 18;
    const TextStyle titleStyle{.scaleX = 1, .scaleY = 2, .bold = true, .spacing = 1, .condensed = true};
    const int textHeight = fontCapHeight * titleStyle.scaleY;

    const Ramp chromeTop = setRamp(picture, 1, textHeight / 2,
                                   {{255, 255, 255}, {255, 240, 120}, {255, 160, 0}});
    const Ramp chromeBottom = setRamp(picture, 1 + textHeight / 2, textHeight / 2,
                                      {{180, 60, 0}, {255, 110, 20}, {255, 210, 130}});
    const Ramp rule = setRamp(picture, 32, 8, {{200, 255, 255}, {0, 200, 255}, {0, 90, 200}});

    Mask letters(picture.width, picture.height);
    drawTextCentred(letters, 40, textTop, "QUORVALENTI", titleStyle);
    paintMask(picture, letters, [&](int, int y) {
        const int row = y - textTop;
        return row < textHeight / 2 ? chromeTop.at((row + 0.5) / (textHeight / 2))
                                    : chromeBottom.at((row - textHeight / 2 + 0.5) / (textHeight / 2));
    });

    // Rules above and below, tapering to points, with a hexagon
    // set into their middle.
    Mask rules(picture.width, picture.height);
    for (const int y : {textTop - 5, textTop + textHeight + 3}) {
        const Point bar[] = {{6, y + 1.0}, {40, y - 0.6}, {74, y + 1.0}, {40, y + 2.6}};
        fillPolygon(rules, bar);
        const auto hexagon = regularPolygon(40, y + 1.0, 4.2, 6, pi / 6, cellAspect);
        fillPolygon(rules, hexagon);
    }
    paintMask(picture, rules, [&](int x, int) {
        return rule.at(std::abs(x - 40) / 34.0);
    });
}

// The closing credits, which scroll up over the finale's layers: the
// show's name in tall gold letters, what was made (code, graphics, music)
// and by whom, the group's name, and three little hexagons to end on.
#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

namespace {

using namespace art;

// Rows of the credits: the two tall names, and the words between them one
// line apart.
constexpr int titleTop = 1;
constexpr int wordsTop = 22;
constexpr int wordsLine = 10;
constexpr int nameTop = 56;
const TextStyle tall{.scaleX = 1, .scaleY = 2, .bold = true, .spacing = 1};
constexpr int tallHeight = fontCapHeight * 2;

// The shapes of the credits, one mask per colour scheme.
struct CreditShapes {
    Mask title, words, name, ornaments;
};

CreditShapes creditShapes(int width, int height)
{
    CreditShapes shapes{Mask(width, height), Mask(width, height), Mask(width, height), Mask(width, height)};
    const int centre = width / 2;
    const double middle = centre;
    drawTextCentred(shapes.title, centre, titleTop, "QUORVALENTI", tall);
    drawTextCentred(shapes.words, centre, wordsTop, "code");
    drawTextCentred(shapes.words, centre, wordsTop + wordsLine, "graphics");
    drawTextCentred(shapes.words, centre, wordsTop + 2 * wordsLine, "music");
    drawTextCentred(shapes.name, centre, nameTop, "HEXMOIRA", tall);
    const Point rule[] = {{10, 18.5}, {middle, 17.0}, {width - 10.0, 18.5}, {middle, 20.0}};
    fillPolygon(shapes.ornaments, rule);
    fillPolygon(shapes.ornaments, regularPolygon(middle, 18.5, 3.6, 6, pi / 6, cellAspect));
    for (const int dx : {-12, 0, 12})
        fillPolygon(shapes.ornaments, regularPolygon(middle + dx, 77.5, 4, 6, 0, cellAspect));
    return shapes;
}

}  // namespace

void paint::finaleAddSprite(IndexedPicture& picture)
{
    const Ramp gold = setRamp(picture, 1, tallHeight, {{255, 255, 190}, {255, 190, 20}, {220, 80, 0}});
    const Ramp white = setRamp(picture, 15, 9, {{255, 255, 255}, {150, 230, 255}});
    const Ramp pink = setRamp(picture, 24, tallHeight, {{255, 230, 255}, {255, 120, 230}, {210, 60, 200}});
    const std::uint8_t ornament = 40;
    picture.palette[ornament] = {120, 230, 255};

    const CreditShapes shapes = creditShapes(picture.width, picture.height);
    paintMask(picture, shapes.title, [&](int, int y) { return gold.at((y - titleTop + 0.5) / tallHeight); });
    paintMask(picture, shapes.words,
              [&](int, int y) { return white.at(((y - wordsTop) % wordsLine + 0.5) / fontCapHeight); });
    paintMask(picture, shapes.name, [&](int, int y) { return pink.at((y - nameTop + 0.5) / tallHeight); });
    paintMask(picture, shapes.ornaments, ornament);
}

// The skin of the twisted bar. Columns run round its five-lobed section,
// 256 to a lobe with the valleys between lobes at columns 0, 256, ... and
// the crests halfway; rows run along the bar, about 3.2 to a screen column.
// Each lobe has a colour of its own, dark in the valleys and bright toward
// its crest, where a white glint runs, so the twist shows as five candy
// stripes; two of the lobes carry the names of the show and the group,
// written along the bar.
#include <cmath>

#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

void paint::barTexture(IndexedPicture& picture)
{
    using namespace art;
    const Ramp lobeRamps[5] = {
        setRamp(picture, 1, 40, {{40, 0, 10}, {190, 10, 30}, {255, 80, 60}, {255, 170, 140}}),
        setRamp(picture, 41, 40, {{50, 20, 0}, {220, 110, 0}, {255, 200, 30}, {255, 250, 150}}),
        setRamp(picture, 81, 40, {{0, 30, 10}, {10, 150, 40}, {80, 240, 80}, {190, 255, 160}}),
        setRamp(picture, 121, 40, {{0, 10, 50}, {0, 90, 210}, {40, 190, 255}, {160, 240, 255}}),
        setRamp(picture, 161, 40, {{30, 0, 40}, {150, 10, 170}, {240, 70, 230}, {255, 170, 250}}),
    };
    const std::uint8_t glint = 220;
    picture.palette[glint] = {255, 255, 255};
    const Ramp ink = setRamp(picture, 201, 16, {{10, 0, 40}, {40, 0, 90}});

    constexpr int lobeColumns = 256;
    constexpr double rowsPerFontPixel = 3.2;
    constexpr double columnsPerFontPixel = 9;

    // The two names in font pixels; a lobe shows its text centred on its crest.
    const TextStyle style{.bold = true};
    const char* names[5] = {nullptr, "QUORVALENTI", nullptr, "HEXMOIRA", nullptr};
    Mask text[5] = {Mask(1, 1), Mask(1, 1), Mask(1, 1), Mask(1, 1), Mask(1, 1)};
    int textWidths[5] = {};
    for (int lobe = 0; lobe < 5; ++lobe) {
        if (!names[lobe]) continue;
        textWidths[lobe] = textWidth(names[lobe], style);
        text[lobe] = Mask(textWidths[lobe], fontCapHeight);
        drawText(text[lobe], 0, 0, names[lobe], style);
    }

    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int lobe = x / lobeColumns;
            const double across = (x % lobeColumns + 0.5) / lobeColumns;  // 0..1 over the lobe
            const double crest = 1 - std::fabs(2 * across - 1);            // 1 on the crest
            picture.at(x, y) = crest > 0.97 ? glint : lobeRamps[lobe].at(0.05 + 0.95 * std::sqrt(crest));

            if (names[lobe]) {
                const double textStart = (picture.height - textWidths[lobe] * rowsPerFontPixel) / 2;
                const int fontX = static_cast<int>(std::floor((y - textStart) / rowsPerFontPixel));
                const int fontY = static_cast<int>(std::floor((x % lobeColumns - lobeColumns / 2.0) /
                                                              columnsPerFontPixel + fontCapHeight / 2.0));
                if (text[lobe].get(fontX, fontY)) picture.at(x, y) = ink.at(crest);
            }
        }
    }
}

// The skin of the twisted bar. Columns run round its five-lobed section,
// 256 to a lobe with the valleys between lobes at columns 0, 256, ... and
// the crests halfway; rows run along the bar, about 3.2 to a screen column.
// Each lobe has a colour of its own, bright on its crest and dark in the
// valleys, so the twist shows as five candy stripes, and two of the lobes
// carry the names of the show and the group, written along the bar.
#include <cmath>

#include "pictures/drawing.h"
#include "pictures/picture.h"
#include "pictures/pixel_font.h"

void paintBarTexture(IndexedPicture& picture)
{
    using namespace art;
    const Ramp lobeRamps[5] = {
        setRamp(picture, 1, 40, {{40, 0, 10}, {200, 20, 30}, {255, 120, 100}, {255, 230, 220}}),
        setRamp(picture, 41, 40, {{50, 20, 0}, {230, 130, 0}, {255, 230, 60}, {255, 255, 220}}),
        setRamp(picture, 81, 40, {{0, 30, 10}, {20, 170, 40}, {140, 255, 100}, {230, 255, 220}}),
        setRamp(picture, 121, 40, {{0, 10, 50}, {0, 110, 220}, {80, 220, 255}, {220, 255, 255}}),
        setRamp(picture, 161, 40, {{30, 0, 40}, {170, 20, 190}, {255, 110, 240}, {255, 225, 255}}),
    };
    const Ramp ink = setRamp(picture, 201, 16, {{10, 0, 40}, {40, 0, 90}});

    constexpr int lobeColumns = 256;
    constexpr double rowsPerFontPixel = 3.2;
    constexpr double columnsPerFontPixel = 14;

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
            double level = 0.1 + 0.75 * std::sqrt(crest);
            picture.at(x, y) = lobeRamps[lobe].at(level);

            if (names[lobe]) {
                const int fontX = static_cast<int>(std::floor((y - (256 - textWidths[lobe] * rowsPerFontPixel) / 2) /
                                                              rowsPerFontPixel));
                const int fontY = static_cast<int>(std::floor((x % lobeColumns - lobeColumns / 2.0) /
                                                              columnsPerFontPixel + fontCapHeight / 2.0));
                if (text[lobe].get(fontX, fontY)) picture.at(x, y) = ink.at(crest);
            }
        }
    }
}

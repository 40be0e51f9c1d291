// The painters' hand-drawn lettering: a proportional 5x7 pixel font with
// lower case, descenders two rows below the baseline, condensed capitals
// for titles, and integer scaling.
#pragma once

#include <string_view>

#include "pictures/drawing.h"

namespace art {

struct TextStyle {
    int scaleX = 1;     // every font pixel becomes scaleX x scaleY pixels
    int scaleY = 1;
    bool bold = false;  // strokes one font pixel wider, to the right
    int spacing = 1;    // empty font pixels between letters
    // Capitals from a second, narrower drawing, four pixels wide with
    // one-pixel counters: set bold, they keep two-pixel stems in five.
    bool condensed = false;
};

// Font pixels from the top of a capital to the lowest descender.
constexpr int fontCellHeight = 9;
constexpr int fontCapHeight = 7;

// Width in picture pixels of a line of text. Letters without a drawing of
// their own (anything beyond A-Z, a-z, 0-9 and . , : ! ? ' - / and the
// middle dot written as UTF-8) are drawn as a blank.
int textWidth(std::string_view text, TextStyle style = {});

// Covers the letters of the line whose top-left corner is (left, top).
void drawText(Mask& mask, int left, int top, std::string_view text, TextStyle style = {});

// The same, centred on column centreX.
void drawTextCentred(Mask& mask, int centreX, int top, std::string_view text, TextStyle style = {});

}  // namespace art

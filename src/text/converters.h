// The show's two converters and the second half of the frame path. Both
// converters start with no table; start-up builds only the table of the
// cell mode the command line picks, since the other converter is never used
// in that run; the web page, which learns the mode only when the show
// starts, builds both. The cell mode picks which one converts the frames.
#pragma once

#include "core/frame.h"
#include "core/stage_timer.h"
#include "text/glyph_converter.h"
#include "text/shade_converter.h"

extern ShadeConverter shadeConverter;
extern GlyphConverter glyphConverter;

enum class CellMode {
    colour,  // coloured shades: shadeConverter
    ascii,   // grey characters matched to glyph ink: glyphConverter
};

// Turns a finished frame into cells: the grey remap, in place, then the
// mode's converter over the whole frame. Reports Stage::greyRemap and
// Stage::convert1x1 to the timer when there is one. Allocates nothing.
void frameToCells(FrameBuffer& frame, CellMode mode, CellGrid& cells, StageTimer* timer = nullptr);

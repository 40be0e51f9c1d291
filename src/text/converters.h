// The show's two converters. Both start with no table; the shell builds
// shadeConverter's and then glyphConverter's once at start-up, and useColour
// picks which one converts the frames.
#pragma once

#include "text/glyph_converter.h"
#include "text/shade_converter.h"

extern ShadeConverter shadeConverter;
extern GlyphConverter glyphConverter;

#include "text/converters.h"

// Defined together so that shadeConverter is constructed first and destroyed
// last.
ShadeConverter shadeConverter;
GlyphConverter glyphConverter;

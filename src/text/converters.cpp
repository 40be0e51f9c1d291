/*
 * Owns both converters and takes a frame through remap and conversion. The chosen converter's
 * buildTable must have run first, because convert1x1 reads the table without checking for it.
 */
#include "text/converters.h"

#include "text/grey_remap.h"

// Defined together so that shadeConverter is constructed first and destroyed
// last.
ShadeConverter shadeConverter;
GlyphConverter glyphConverter;

void frameToCells(FrameBuffer& frame, CellMode mode, CellGrid& cells, StageTimer* timer)
{
    {
        // The inner braces end this lap before the conversion's begins.
        const StageLap lap(timer, Stage::greyRemap);
        greyRemap(frame);
    }
    const StageLap lap(timer, Stage::convert1x1);
    const CellConverter& converter = mode == CellMode::colour ? static_cast<const CellConverter&>(shadeConverter)
                                                              : static_cast<const CellConverter&>(glyphConverter);
    const ConvertRect wholeFrame{0, 0, frameColumns, frameRows};
    converter.convert1x1(frame.data(), wholeFrame, frameColumns, 0, 0, cells.data());
}

#include "platform/surfaces/picture_place.h"

#include <algorithm>

#include "platform/surfaces/cell_painter.h"

namespace {

int ceilingOf(int numerator, int denominator)
{
    return (numerator + denominator - 1) / denominator;
}

// A whole factor at least as large as the size, so that the linear step only
// shrinks and blends at most one screen pixel per edge. Where picture pixels
// are less than two screen pixels wide, a larger one still keeps a screen
// pixel of each picture pixel unblended, the one at its centre: that needs
// (factor - 1) * size >= factor * picture size on both axes.
int enlargementFor(int width, int height)
{
    int factor = std::max(ceilingOf(width, cellPictureWidth), ceilingOf(height, cellPictureHeight));
    if (width > cellPictureWidth && height > cellPictureHeight)
        factor = std::max({factor, ceilingOf(width, width - cellPictureWidth),
                           ceilingOf(height, height - cellPictureHeight)});
    return factor;
}

}  // namespace

PicturePlace placePicture(int outputWidth, int outputHeight, ScaleMode mode)
{
    const int whole = std::max(1, std::min(outputWidth / cellPictureWidth, outputHeight / cellPictureHeight));
    PicturePlace place{0, 0, cellPictureWidth * whole, cellPictureHeight * whole, whole};
    int width = outputWidth;
    int height = outputHeight;
    if (outputWidth * cellPictureHeight <= outputHeight * cellPictureWidth)
        height = outputWidth * cellPictureHeight / cellPictureWidth;
    else
        width = outputHeight * cellPictureWidth / cellPictureHeight;
    const bool wholeFillsEnough = 10 * place.height >= 9 * height;
    const bool fill = mode == ScaleMode::fill || (mode == ScaleMode::automatic && !wholeFillsEnough);
    if (fill && width >= cellPictureWidth && height >= cellPictureHeight)
        place = {0, 0, width, height, enlargementFor(width, height)};
    place.x = (outputWidth - place.width) / 2;
    place.y = (outputHeight - place.height) / 2;
    return place;
}

bool scaleModeNamed(std::string_view name, ScaleMode& mode)
{
    if (name == "whole")
        mode = ScaleMode::whole;
    else if (name == "fill")
        mode = ScaleMode::fill;
    else
        return false;
    return true;
}

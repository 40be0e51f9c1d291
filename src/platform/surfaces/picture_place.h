// Where the 640x600 picture of the cells goes in a window or page of any
// size, and how it is enlarged there. Scaled by whole factors, every picture
// pixel is a square of screen pixels, but a 1920x1080 screen shows the
// picture at its own size. Filling the height (or the width) instead, the
// picture is enlarged by a whole factor with nearest neighbour, then brought
// down to the exact size with linear filtering: each picture pixel keeps its
// own colour but for at most one blended screen pixel at each of its edges.
#pragma once

#include <string_view>

enum class ScaleMode {
    automatic,  // fill, unless a whole factor already fills 90 % of what filling would
    whole,
    fill,
};

struct PicturePlace {
    // In the output; x and y are negative where the output is smaller than
    // the picture, which is then shown at its own size, cut.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The whole factor the picture is enlarged by with nearest neighbour;
    // where that is not width x height already, linear filtering brings it
    // down to that size.
    int enlargement = 1;
    bool operator==(const PicturePlace&) const = default;
};

// The largest size that fits `outputWidth` x `outputHeight` in `mode`,
// centred, never smaller than the picture.
PicturePlace placePicture(int outputWidth, int outputHeight, ScaleMode mode);

// "whole" or "fill"; false for any other name.
bool scaleModeNamed(std::string_view name, ScaleMode& mode);

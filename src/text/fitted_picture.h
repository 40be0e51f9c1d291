// The whole frame in fewer cells than the grid has: a terminal of 80x24 or
// 120x30 shows the picture resampled into the cells it has, in the
// proportions the 8x12 console gives it (640x600), instead of a part of it.
//
// Colour goes into upper half blocks, two samples a cell (the character's
// ink the upper one, its paper the lower one); grey goes into glyphs matched
// to four quadrant samples a cell, as the grid's own glyph converter does.
//
// The resampling is an area average (a box filter over the exact footprint
// of every sample): each frame pixel counts by how much of it a sample
// covers. Shrinking, no row or column of the frame is skipped, so a line one
// pixel thin stays visible, dimmed by what it shares its sample with, where
// picking the nearest pixel would drop it in some frames and keep it in
// others. Enlarging by a whole factor it is exactly the nearest pixel.
// Colours are averaged in linear light, so a thin light line keeps the light
// it gives; grey is averaged on the glyph converter's own scale, which
// matches brightness straight to ink coverage.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/frame.h"

// Whether a surface with fewer cells than the grid shows the picture fitted.
enum class FitChoice {
    automatic,  // the grid's cells where they fit, else the fitted picture
    cells,      // always the grid's cells, cut to the surface
    fit,        // always the fitted picture, enlarged by whole frames where there is room
};

// The console's picture: 80 cells of 8 pixels by 50 cells of 12.
constexpr double pictureWidthPerHeight = 640.0 / 600.0;

struct PictureSize {
    int columns = 0;
    int rows = 0;

    bool operator==(const PictureSize&) const = default;
};

// The largest picture of the console's proportions that fits `columns` x
// `rows` cells of `cellWidth` x `cellHeight` (in any one unit), centred by
// the caller. It is never wider than `widest` columns, and when it would be
// wider than the frame it is as wide as a whole number of frames, so that
// enlarging keeps every frame pixel the same number of columns wide.
PictureSize fittedPictureSize(int columns, int rows, double cellWidth, double cellHeight,
                              int widest = frameColumns * 16, int tallest = frameRows * 16);

// A frame resampled to `width` x `height` samples. The weights are worked
// out once per size; resampling allocates nothing.
class FrameResampler {
public:
    void setSize(int width, int height);
    int width() const { return outWidth; }
    int height() const { return outHeight; }

    // Every sample's colour, averaged in linear light, in the frame's pixel
    // format, row by row: `out` holds width() * height() pixels.
    void resampleColour(const FrameBuffer& frame, std::span<std::uint32_t> out) const;
    // Every sample's green channel, averaged as it stands, into the green
    // channel of otherwise black pixels.
    void resampleGreen(const FrameBuffer& frame, std::span<std::uint32_t> out) const;

private:
    // The frame pixels one sample covers along one axis, with the share of
    // the sample each one takes.
    struct Footprint {
        int first = 0;
        int count = 0;
        int weightsAt = 0;  // the first weight in `weights`
    };
    static void makeFootprints(int sourceSize, int samples, std::vector<Footprint>& footprints,
                               std::vector<double>& weights);

    template <typename Channels>
    void resample(const FrameBuffer& frame, std::span<std::uint32_t> out, Channels channels) const;

    int outWidth = 0;
    int outHeight = 0;
    std::vector<Footprint> across;
    std::vector<Footprint> down;
    std::vector<double> acrossWeights;
    std::vector<double> downWeights;
};

// sRGB's transfer function, 0-255 in and out, the linear side 0-1.
double linearFromSrgb(int value);
int srgbFromLinear(double linear);

/*
 * Sizes a picture to the cells available and averages the frame down or up to a set number of
 * samples. setSize turns each axis into footprints, runs of frame pixels whose weights sum to one,
 * and the shared resample loop multiplies row and column weights to average each sample. Colour
 * goes through the two sRGB tables, while green skips them. Until setSize has run the size is
 * zero, so resampling writes nothing.
 */
#include "text/fitted_picture.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace {

double decode(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

const std::array<double, 256> linearOfValue = [] {
    std::array<double, 256> table{};
    for (int value = 0; value < 256; ++value)
        table[value] = decode(value / 255.0);
    return table;
}();

// The linear light at which value v + 1 becomes nearer than v: a linear
// level rounds to the number of these it reaches.
const std::array<double, 255> roundingPoints = [] {
    std::array<double, 255> table{};
    for (int value = 0; value < 255; ++value)
        table[value] = decode((value + 0.5) / 255.0);
    return table;
}();

// Shift 0 picks red, 8 green and 16 blue.
int channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>(pixel >> shift & 255);
}

}  // namespace

double linearFromSrgb(int value)
{
    return linearOfValue[static_cast<std::size_t>(std::clamp(value, 0, 255))];
}

// Counts the rounding points at or below the level, so anything under the first gives 0 and
// anything past the last gives 255, with no separate clamp.
int srgbFromLinear(double linear)
{
    return static_cast<int>(std::upper_bound(roundingPoints.begin(), roundingPoints.end(), linear) -
                            roundingPoints.begin());
}

PictureSize fittedPictureSize(int columns, int rows, double cellWidth, double cellHeight, int widest, int tallest)
{
    columns = std::min(columns, widest);
    rows = std::min(rows, tallest);
    // Written as negated comparisons so that a NaN cell size also gives the empty 0x0 picture.
    if (columns < 1 || rows < 1 || !(cellWidth > 0.0) || !(cellHeight > 0.0))
        return {};
    // Cells across per cell down that keep the picture's proportions.
    const double columnsPerRow = pictureWidthPerHeight * cellHeight / cellWidth;
    auto rowsFor = [&](int across) { return std::clamp(static_cast<int>(std::lround(across / columnsPerRow)), 1, rows); };
    PictureSize size;
    // Height is the limit here. With 80x24 cells of 8x16, columnsPerRow is 2.133 and 24 rows need
    // 51.2 columns, so the picture is 51x24.
    if (rows * columnsPerRow <= columns) {
        size = {std::max(1, static_cast<int>(std::lround(rows * columnsPerRow))), rows};
        size.columns = std::min(size.columns, columns);
    } else {
        size = {columns, rowsFor(columns)};
    }
    // Wider than the frame: the widest whole number of frames.
    if (size.columns > frameColumns) {
        // Integer division drops the partial frame: 200 columns become 160. The rows must then be
        // worked out again, or the picture would be too tall.
        size.columns = size.columns / frameColumns * frameColumns;
        size.rows = rowsFor(size.columns);
    }
    return size;
}

// Going from 80 pixels to 60 samples, a pixel is 60 units long and a sample 80. Sample 1 spans
// units 80 to 160, taking 40 from pixel 1 and 40 from pixel 2, so each weighs 0.5.
void FrameResampler::makeFootprints(int sourceSize, int samples, std::vector<Footprint>& footprints,
                                    std::vector<double>& weights)
{
    footprints.assign(static_cast<std::size_t>(samples), {});
    weights.clear();
    // In units of 1 / samples of a source pixel, a sample spans sourceSize
    // units exactly: the edges fall on whole numbers, and no share is lost
    // to rounding.
    for (int sample = 0; sample < samples; ++sample) {
        const long long from = static_cast<long long>(sample) * sourceSize;
        const long long to = from + sourceSize;
        Footprint& footprint = footprints[static_cast<std::size_t>(sample)];
        footprint.first = static_cast<int>(from / samples);
        footprint.weightsAt = static_cast<int>(weights.size());
        // Stops at the first pixel starting at or beyond the sample's end, so no zero weight is
        // stored and the last sample stays inside the source.
        for (long long pixel = footprint.first; pixel * samples < to; ++pixel) {
            const long long covered = std::min(to, (pixel + 1) * samples) - std::max(from, pixel * samples);
            weights.push_back(static_cast<double>(covered) / static_cast<double>(sourceSize));
            ++footprint.count;
        }
    }
}

void FrameResampler::setSize(int width, int height)
{
    assert(width >= 0 && height >= 0);
    outWidth = width;
    outHeight = height;
    makeFootprints(frameColumns, width, across, acrossWeights);
    makeFootprints(frameRows, height, down, downWeights);
}

// `channels(pixel, sums)` adds a pixel's channels, each times a weight, into
// three sums; `pack(sums)` makes the sample.
template <typename Channels>
void FrameResampler::resample(const FrameBuffer& frame, std::span<std::uint32_t> out, Channels channels) const
{
    assert(out.size() >= static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight));
    for (int y = 0; y < outHeight; ++y) {
        const Footprint& rows = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < outWidth; ++x) {
            const Footprint& columns = across[static_cast<std::size_t>(x)];
            std::array<double, 3> sums{};
            for (int j = 0; j < rows.count; ++j) {
                const double rowWeight = downWeights[static_cast<std::size_t>(rows.weightsAt + j)];
                const std::uint32_t* line = &frame[static_cast<std::size_t>((rows.first + j) * frameColumns)];
                for (int i = 0; i < columns.count; ++i)
                    channels.add(line[columns.first + i],
                                 rowWeight * acrossWeights[static_cast<std::size_t>(columns.weightsAt + i)], sums);
            }
            out[static_cast<std::size_t>(y * outWidth + x)] = channels.pack(sums);
        }
    }
}

void FrameResampler::resampleColour(const FrameBuffer& frame, std::span<std::uint32_t> out) const
{
    struct Linear {
        static void add(std::uint32_t pixel, double weight, std::array<double, 3>& sums)
        {
            // Half black and half white sums to 0.5 in linear light, which packs as 188;
            // resampleGreen would give 128.
            for (int c = 0; c < 3; ++c)
                sums[static_cast<std::size_t>(c)] += weight * linearOfValue[static_cast<std::size_t>(channel(pixel, 8 * c))];
        }
        static std::uint32_t pack(const std::array<double, 3>& sums)
        {
            // srgbFromLinear stays within 0-255 even if the weights sum to slightly over one, so
            // no channel spills into the next.
            return static_cast<std::uint32_t>(srgbFromLinear(sums[0]) | srgbFromLinear(sums[1]) << 8 |
                                              srgbFromLinear(sums[2]) << 16);
        }
    };
    resample(frame, out, Linear{});
}

void FrameResampler::resampleGreen(const FrameBuffer& frame, std::span<std::uint32_t> out) const
{
    struct Green {
        static void add(std::uint32_t pixel, double weight, std::array<double, 3>& sums)
        {
            // Only the first sum is used; pack rounds it and moves it back to the green bits.
            sums[0] += weight * channel(pixel, 8);
        }
        static std::uint32_t pack(const std::array<double, 3>& sums)
        {
            return static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::lround(sums[0])), 0, 255)) << 8;
        }
    };
    resample(frame, out, Green{});
}

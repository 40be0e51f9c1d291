#include "fx/blit.h"

#include <algorithm>

#include "fx/pixel_arithmetic.h"

namespace {

// The rectangle is stepped in 16.16 from its own top-left corner, so the
// source position of a destination pixel depends only on where it lies in
// the rectangle, never on how much of the rectangle is clipped away. Only
// the visible rows and columns are visited; their accumulators i * yStep
// and j * xStep are exactly what stepping across the hidden part would
// have reached.
template <typename Combine>
void stretchBlit(const std::uint32_t* image, std::uint32_t* frame, int srcWidth, int srcHeight,
                 int dstWidth, int dstHeight, int centreColumn, int centreRow, Combine combine)
{
    const int left = centreColumn - (dstWidth >> 1);
    const int top = centreRow - (dstHeight >> 1);
    if (top >= frameRows || top + dstHeight < 0 || left >= frameColumns || left + dstWidth < 0)
        return;
    if (dstWidth <= 0 || dstHeight <= 0)
        return;

    const int xStep = srcWidth * 65536 / dstWidth;
    const int yStep = srcHeight * 65536 / dstHeight;
    const int firstRow = std::max(0, -top);
    const int endRow = std::min(dstHeight, frameRows - top);
    const int firstColumn = std::max(0, -left);
    const int endColumn = std::min(dstWidth, frameColumns - left);

    for (int i = firstRow; i < endRow; ++i) {
        const std::uint32_t* sourceRow = image + (i * yStep >> 16) * srcWidth;
        const int rowStart = (top + i) * frameColumns + left;
        int u = firstColumn * xStep;
        for (int j = firstColumn; j < endColumn; ++j, u += xStep) {
            const std::uint32_t source = sourceRow[u >> 16];
            if (source != 0)
                frame[rowStart + j] = combine(frame[rowStart + j], source);
        }
    }
}

}  // namespace

void blitAdd(const std::uint32_t* image, std::uint32_t* frame, int srcWidth, int srcHeight,
             int dstWidth, int dstHeight, int centreColumn, int centreRow, float intensity)
{
    if (!(intensity > 0))
        return;
    const double scale = intensity;
    stretchBlit(image, frame, srcWidth, srcHeight, dstWidth, dstHeight, centreColumn, centreRow,
                [scale](std::uint32_t pixel, std::uint32_t source) {
                    return fx::addScaled(pixel, source, scale);
                });
}

void blitSub(const std::uint32_t* image, std::uint32_t* frame, int srcWidth, int srcHeight,
             int dstWidth, int dstHeight, int centreColumn, int centreRow, float intensity)
{
    if (!(intensity > 0))
        return;
    // A shadow never takes away more than the picture itself.
    const double scale = std::min(intensity, 1.0f);
    stretchBlit(image, frame, srcWidth, srcHeight, dstWidth, dstHeight, centreColumn, centreRow,
                [scale](std::uint32_t pixel, std::uint32_t source) {
                    return fx::subtractScaled(pixel, source, scale);
                });
}

#include "fx/rotozoom.h"

#include "core/trig_tables.h"
#include "fx/pixel_arithmetic.h"

namespace {

// Wraps into 0 .. size - 1 also for negative positions, which the show's
// zooms never reach but larger ones would. For the show's power-of-two
// textures a mask gives the same floored remainder without a division.
int wrap(int position, int size)
{
    if ((size & (size - 1)) == 0)
        return position & (size - 1);
    const int remainder = position % size;
    return remainder < 0 ? remainder + size : remainder;
}

}  // namespace

void rotozoom(const std::uint32_t* texture, int texWidth, int texHeight, int angle, float zoom,
              float intensity, FrameBuffer& frame)
{
    const int sine = sinFixed[angle & trigMask];
    const int cosine = cosFixed[angle & trigMask];
    const double scale = zoom;
    const double brightness = intensity;
    const int centreRow = texHeight >> 1;
    const int centreColumn = texWidth >> 1;

    for (int row = 0; row < frameRows; ++row) {
        const int y = row - frameRows / 2;
        for (int column = 0; column < frameColumns; ++column) {
            const int x = column - frameColumns / 2;
            // Rotated whole-pixel coordinates; >> on a negative value rounds
            // toward minus infinity, as the fixed-point tables expect.
            const int u = (sine * x + cosine * y) >> 16;
            const int v = (cosine * x - sine * y) >> 16;
            const int texRow = wrap(static_cast<int>(u * scale) + centreRow, texHeight);
            const int texColumn = wrap(static_cast<int>(v * scale) + centreColumn, texWidth);
            std::uint32_t& pixel = frame[row * frameColumns + column];
            pixel = fx::addScaled(pixel, texture[texRow * texWidth + texColumn], brightness);
        }
    }
}

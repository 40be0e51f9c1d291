// FlicAnimation on arbitrary bytes: however the sizes, counts and
// positions lie, it must read only the data it holds and write only its
// canvas and palette, through a few wraps of the animation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/flic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A header may ask for a 32767 x 32767 canvas; keep to sizes that make
    // the run exercise the decoder rather than the allocator.
    if (size >= 12) {
        const int width = data[8] | data[9] << 8;
        const int height = data[10] | data[11] << 8;
        if (static_cast<long>(width) * height > 1 << 20)
            return 0;
    }
    FlicAnimation animation(std::span<const std::uint8_t>(data, size));
    const int calls = std::min(animation.frameCount, 64) * 2 + 3;
    for (int i = 0; i < calls; ++i)
        animation.advanceFrame();
    if (animation.canvas.size() != static_cast<std::size_t>(animation.width) * animation.height ||
        animation.frameIndex < 0 || animation.frameIndex >= std::max(animation.frameCount, 1))
        __builtin_trap();
    return 0;
}

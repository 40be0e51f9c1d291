// Stand-in until the scenes land: a moving test frame on the real
// remap, conversion and presentation path.
#include "scenes/timeline.h"

#include "shell/frame.h"
#include "shell/music.h"

namespace {
float testTime = 0.0f;
}

bool runFrame()
{
    testTime += clockStep();
    const int t = static_cast<int>(testTime * 4.0f);
    for (int y = 0; y < frameRows; ++y)
        for (int x = 0; x < frameColumns; ++x) {
            const std::uint32_t r = (x * 3 + t) & 255, g = (y * 5 + t * 2) & 255, b = ((x ^ y) * 4) & 255;
            frameBuffer[y * frameColumns + x] = r | g << 8 | b << 16;
        }
    return false;
}

// Behind the twisted bar: a night sky from deep blue to violet over a dim
// red horizon, with a few stars. Kept dark, since every beat of the drums
// multiplies the whole frame by up to four.
#include "pictures/drawing.h"
#include "pictures/picture.h"

void paintBarBackdrop(IndexedPicture& picture)
{
    using namespace art;
    const Ramp sky = setRamp(picture, 1, 50, {{0, 4, 30}, {20, 8, 50}, {50, 10, 50}, {70, 20, 20}});
    const std::uint8_t star = 60;
    picture.palette[star] = {60, 60, 64};

    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.at(x, y) = sky.at((y + 0.5) / picture.height);

    // Star positions from a fixed scatter, denser toward the top.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 80);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 50);
        if (((seed >> 20) % 50) > static_cast<std::uint32_t>(y)) picture.at(x, y) = star;
    }
}

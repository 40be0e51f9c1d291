// The show's pictures (src/image/builtin_image_list.h), one source file
// each: tools/pictures/<name>.cpp defines paint::<name>, which fills an
// IndexedPicture. At build time every picture is painted, written as
// build/pictures/<name>.pcx and compiled into the program, so changing a
// picture means changing its source file and nothing else. A painter must be deterministic: the same source gives
// the same file, byte for byte, on every machine (tools/art/exact_math.h
// has trigonometry that guarantees it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A painter receives the picture at its listed size with every pixel 0 and
// every palette entry black, and sets pixels and palette as it likes. In
// the sprites, any index whose colour is pure black (0, 0, 0) is
// transparent, so index 0 left black is the natural background.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height palette indices, row-major, row 0 on top
    std::array<Rgb, 256> palette{};    // components 0-255

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

using Painter = void (*)(IndexedPicture& picture);

// paint::<name> for every picture of the list.
namespace paint {
#define BUILTIN_IMAGE(name, width, height) void name(IndexedPicture& picture);
#include "image/builtin_image_list.h"
#undef BUILTIN_IMAGE
}  // namespace paint

struct PictureSource {
    const char* name;  // also the file names: <name>.cpp, <name>.pcx
    int width;
    int height;
    Painter painter;
};

inline constexpr auto pictureSources = std::to_array<PictureSource>({
#define BUILTIN_IMAGE(name, width, height) {#name, width, height, paint::name},
#include "image/builtin_image_list.h"
#undef BUILTIN_IMAGE
});

// Paints the built-in pictures from their painters in tools/pictures/ and
// writes each as <outdir>/<name>.pcx.
//   make_pictures <outdir> <name>...
// The names are the build's list of pictures; they must be exactly the
// pictures of picture.h, in its order, so the two lists cannot drift apart.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pcx/pcx_encoder.h"
#include "pictures/picture.h"

namespace {

bool paintAndWrite(const PictureSource& source, const std::string& directory)
{
    IndexedPicture picture;
    picture.width = source.width;
    picture.height = source.height;
    picture.pixels.assign(static_cast<std::size_t>(source.width) * source.height, 0);
    source.paint(picture);
    if (picture.width != source.width || picture.height != source.height ||
        picture.pixels.size() != static_cast<std::size_t>(source.width) * source.height) {
        std::fprintf(stderr, "make_pictures: %s must stay %d x %d\n", source.name, source.width,
                     source.height);
        return false;
    }

    std::vector<std::uint8_t> palette;
    for (const Rgb& colour : picture.palette)
        palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
    const std::vector<std::uint8_t> file =
        pcx::encode(picture.width, picture.height, picture.pixels,
                    std::span<const std::uint8_t, pcx::paletteSize>(palette.data(), pcx::paletteSize));

    const std::string path = directory + "/" + source.name + ".pcx";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 + static_cast<int>(pictureSources.size())) {
        std::fprintf(stderr, "usage: make_pictures <outdir> <the %zu picture names>\n",
                     pictureSources.size());
        return 1;
    }
    for (std::size_t i = 0; i < pictureSources.size(); ++i) {
        if (pictureSources[i].name != std::string(argv[2 + i])) {
            std::fprintf(stderr, "make_pictures: picture %zu is %s in picture.h but %s in the build\n",
                         i, pictureSources[i].name, argv[2 + i]);
            return 1;
        }
    }
    for (const PictureSource& source : pictureSources)
        if (!paintAndWrite(source, argv[1]))
            return 1;
    return 0;
}

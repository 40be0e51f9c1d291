// Paints the built-in pictures of src/image/builtin_image_list.h with
// their painters in tools/pictures/ and writes each as <outdir>/<name>.pcx.
//   make_pictures <outdir>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pcx/pcx_encoder.h"
#include "pictures/picture.h"

namespace {

// Hands the painter a zeroed picture of the listed size, checks that the size survived, then
// flattens the palette and writes the encoded result. main calls it source by source and stops
// with exit code 1 at the first failure, leaving files already written in place.
bool paintAndWrite(const PictureSource& source, const std::string& directory)
{
    IndexedPicture picture;
    picture.width = source.width;
    picture.height = source.height;
    picture.pixels.assign(static_cast<std::size_t>(source.width) * source.height, 0);
    source.painter(picture);
    if (picture.width != source.width || picture.height != source.height ||
        picture.pixels.size() != static_cast<std::size_t>(source.width) * source.height) {
        std::fprintf(stderr, "make_pictures: %s must stay %d x %d\n", source.name, source.width,
                     source.height);
        return false;
    }

    // The encoder takes the palette as flat bytes, red, green, blue per entry; the span has a
    // fixed extent, so the vector must hold at least pcx::paletteSize bytes.
    std::vector<std::uint8_t> palette;
    for (const Rgb& colour : picture.palette)
        palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
    const std::vector<std::uint8_t> file =
        pcx::encode(picture.width, picture.height, picture.pixels,
                    std::span<const std::uint8_t, pcx::paletteSize>(palette.data(), pcx::paletteSize));

    const std::string path = directory + "/" + source.name + ".pcx";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open is caught here too, because writing to an unopened stream leaves it failed.
    // The directory must already exist, as ofstream creates none.
    if (!out) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <outdir>\n");
        return 1;
    }
    for (const PictureSource& source : pictureSources)
        if (!paintAndWrite(source, argv[1]))
            return 1;
    return 0;
}

// decodePcx on arbitrary bytes: it must neither read outside them nor
// write outside the picture it returns.
#include <cstddef>
#include <cstdint>

#include "image/pcx.h"
#include "image/pcx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The header may ask for up to 65536 x 65536 pixels; beyond a few times
    // the show's largest picture the run would only measure allocation.
    std::size_t pixels = 0;
    if (size >= pcx::ymaxOffset + 2) {
        const std::size_t width = static_cast<std::size_t>(pcx::readWord(data, pcx::xmaxOffset)) + 1;
        const std::size_t height = static_cast<std::size_t>(pcx::readWord(data, pcx::ymaxOffset)) + 1;
        pixels = width * height;
        if (pixels > 1 << 16)
            return 0;
    }
    const Image image = decodePcx(data, static_cast<int>(size));
    if (image.size() != pixels)
        __builtin_trap();
    return 0;
}

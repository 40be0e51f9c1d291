// Start-up decoding of the built-in pictures, and FLI/FLC playback.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/builtin_images.h"
#include "image/pcx.h"

namespace {

// The seventeen decodes the scenes' loaders make, in their order (the
// opening texture twice). Target: well under 20 ms in all.
const PcxBytes* const startupDecodes[] = {
    &barTexturePcx,       &barBackdropPcx,     &tunnelTexturePcx,   &tunnelAddSpritePcx,
    &tunnelSubSpritePcx,  &logoImagePcx,       &openingSubSpritePcx, &openingTexturePcx,
    &openingAddSpritePcx, &meshTexturePcx,     &openingTexturePcx,  &finaleTextureBPcx,
    &finaleAddSpritePcx,  &finaleSubSpritePcx, &finaleLateAddPcx,   &finaleLateSubPcx,
    &tunnel2TexturePcx,
};

void BM_DecodeAllStartupPictures(benchmark::State& state)
{
    for (auto _ : state) {
        for (const PcxBytes* picture : startupDecodes) {
            const Image image = decodePcx(*picture);
            benchmark::DoNotOptimize(image.data());
        }
    }
}
BENCHMARK(BM_DecodeAllStartupPictures)->Unit(benchmark::kMillisecond);

void BM_DecodeBarTexture(benchmark::State& state)
{
    for (auto _ : state) {
        const Image image = decodePcx(barTexturePcx);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_DecodeBarTexture)->Unit(benchmark::kMicrosecond);

}  // namespace

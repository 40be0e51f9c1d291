// The frame effects, one call each on the 80x50 frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "fx/rotozoom.h"

namespace {

// Times each effect on generated pictures and frames, which are the same on every run and are
// built before the timing loop starts. Each benchmark owns its frame and passes it back in without
// refilling it, so an iteration starts from what the one before left there.
std::vector<std::uint32_t> testPicture(int width, int height)
{
    std::vector<std::uint32_t> picture;
    // Row by row, a pixel is black where 3x + y divides by 7, as at (2, 1). Elsewhere x ^ y scales
    // 0x010203, so (1, 0) gives 0x010203; the mask drops the carry that large values push past 24
    // bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.push_back((x * 3 + y) % 7 == 0 ? 0 : static_cast<std::uint32_t>(x ^ y) * 0x010203u & 0xFFFFFF);
    return picture;
}

FrameBuffer testFrame()
{
    FrameBuffer frame;
    for (int i = 0; i < framePixels; ++i)
        frame[i] = static_cast<std::uint32_t>(i) * 0x00030507u & 0xFFFFFF;
    return frame;
}

void BM_Rotozoom(benchmark::State& state)
{
    // Needed before the first rotozoom, which is given a table angle.
    buildTrigTables();
    const std::vector<std::uint32_t> texture = testPicture(256, 256);
    FrameBuffer frame = testFrame();
    int angle = 0;
    for (auto _ : state) {
        rotozoom(texture.data(), 256, 256, angle, 1.1f, 0.5f, frame);
        // Turns the picture a little each time, so the figure averages many angles; the mask wraps
        // it.
        angle = (angle + 7) & trigMask;
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_Rotozoom);

void BM_BlitAddWholeFrame(benchmark::State& state)
{
    const std::vector<std::uint32_t> picture = testPicture(80, 50);
    FrameBuffer frame = testFrame();
    for (auto _ : state) {
        blitAdd(picture.data(), frame.data(), 80, 50, 80, 50, 40, 25, 0.75f);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_BlitAddWholeFrame);

void BM_BlitSubWholeFrame(benchmark::State& state)
{
    const std::vector<std::uint32_t> picture = testPicture(80, 50);
    FrameBuffer frame = testFrame();
    for (auto _ : state) {
        blitSub(picture.data(), frame.data(), 80, 50, 80, 50, 40, 25, 0.75f);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_BlitSubWholeFrame);

// The opening scene's largest stretch: 120 x 110 around the frame.
void BM_BlitAddStretched(benchmark::State& state)
{
    const std::vector<std::uint32_t> picture = testPicture(80, 50);
    FrameBuffer frame = testFrame();
    for (auto _ : state) {
        // Centred on 40, 28, this size spans -20 to 100 across and -27 to 83 down, past all four
        // edges of the frame.
        blitAdd(picture.data(), frame.data(), 80, 50, 120, 110, 40, 28, 1.0f);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_BlitAddStretched);

void BM_DarkenFrame(benchmark::State& state)
{
    FrameBuffer frame = testFrame();
    for (auto _ : state) {
        darkenFrame(frame, 3);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_DarkenFrame);

void BM_BrightenFrame(benchmark::State& state)
{
    FrameBuffer frame = testFrame();
    for (auto _ : state) {
        brightenFrame(frame, 3);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_BrightenFrame);

}  // namespace

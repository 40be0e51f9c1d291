// Start-up cost of the two converter tables and per-frame cost of the
// conversion path: greyRemap, then convert1x1 of the whole frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "core/frame.h"
#include "text/converters.h"
#include "text/grey_remap.h"

namespace {

// A frame of unrelated colours, so that table reads hit all over the table
// instead of one cached line.
FrameBuffer noiseFrame()
{
    FrameBuffer frame;
    std::mt19937 random(7);
    for (std::uint32_t& pixel : frame)
        pixel = static_cast<std::uint32_t>(random()) & 0x00ffffff;
    return frame;
}

// A smooth picture, closer to what the scenes draw.
FrameBuffer gradientFrame()
{
    FrameBuffer frame;
    for (int y = 0; y < frameRows; ++y)
        for (int x = 0; x < frameColumns; ++x)
            frame[y * frameColumns + x] = static_cast<std::uint32_t>(
                (x * 3) | (y * 5) << 8 | ((x + y) * 2) << 16);
    return frame;
}

void buildShadeTable(benchmark::State& state)
{
    ShadeConverter converter;
    for (auto _ : state)
        converter.buildTable(0xffff);
}
BENCHMARK(buildShadeTable)->Unit(benchmark::kMillisecond);

void buildGlyphTable(benchmark::State& state)
{
    GlyphConverter converter;
    for (auto _ : state)
        converter.buildTable(0xffff);
}
BENCHMARK(buildGlyphTable)->Unit(benchmark::kMillisecond);

// What start-up pays, in its order.
void buildBothTables(benchmark::State& state)
{
    for (auto _ : state) {
        shadeConverter.buildTable(0xffff);
        glyphConverter.buildTable(0xffff);
    }
}
BENCHMARK(buildBothTables)->Unit(benchmark::kMillisecond);

void convertFrame(benchmark::State& state, CellConverter& converter, const FrameBuffer& frame)
{
    converter.buildTable(0xffff);
    CellGrid cells{};
    for (auto _ : state) {
        converter.convert1x1(frame.data(), {0, 0, frameColumns, frameRows}, frameColumns, 0, 0,
                             cells.data());
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(convertFrame, shadeNoise, shadeConverter, noiseFrame())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertFrame, shadeGradient, shadeConverter, gradientFrame())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertFrame, glyphNoise, glyphConverter, noiseFrame())
    ->Unit(benchmark::kMicrosecond);

void remapGreys(benchmark::State& state)
{
    const FrameBuffer source = gradientFrame();
    FrameBuffer frame;
    for (auto _ : state) {
        state.PauseTiming();
        frame = source;
        state.ResumeTiming();
        greyRemap(frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(remapGreys)->Unit(benchmark::kMicrosecond);

}  // namespace

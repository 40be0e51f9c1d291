// Time per frame of the mesh, bar and finale scenes at their heaviest, and
// the whole start-up before the song: every loader and the mode's converter
// table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/frame.h"
#include "core/song_position.h"
#include "scene_loading.h"
#include "scenes/scene_catalogue.h"

namespace {

constexpr float frameTicks = 20.0f / 60.0f;

// The whole turn of the mesh, faded in: every frame projects, maps and draws
// all of it.
void BM_meshScene(benchmark::State& state)
{
    if (!loadShowOnce()) {
        state.SkipWithError("no mesh file");
        return;
    }
    meshFade = -1.0f;
    for (auto _ : state) {
        meshScene(frameBuffer, depthBuffer, frameTicks);
        benchmark::DoNotOptimize(frameBuffer.data());
    }
}

// After the flash, lit by instrument 8 on every frame.
void BM_barScene(benchmark::State& state)
{
    loadShowOnce();
    songOrder = 14;
    for (auto _ : state) {
        pulseB = 1.0f;
        barScene(frameBuffer, depthBuffer, frameTicks);
        benchmark::DoNotOptimize(frameBuffer.data());
    }
}

// Four rotozoomed layers and a picture pair, at the song order of the range.
void BM_finaleScene(benchmark::State& state)
{
    loadShowOnce();
    songOrder = static_cast<int>(state.range(0));
    finaleLevel = 255.0f;
    finaleSpriteRow = 25.0f;
    for (auto _ : state) {
        finaleScene(frameBuffer, depthBuffer, frameTicks);
        finaleSpriteRow = 25.0f;  // keep the scrolling pair on screen
        benchmark::DoNotOptimize(frameBuffer.data());
    }
}

BENCHMARK(BM_meshScene);
BENCHMARK(BM_barScene);
BENCHMARK(BM_finaleScene)->Arg(16)->Arg(22);

// What the program does before the song starts, as it does it: the trig
// tables, the seven loaders and, meanwhile, the table of the mode's
// converter (0: colour, 1: ascii).
void BM_startUp(benchmark::State& state)
{
    const CellMode mode = state.range(0) == 0 ? CellMode::colour : CellMode::ascii;
    for (auto _ : state) {
        const std::string problem = loadShowFromBuild(mode);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
}

void BM_loadBarScene(benchmark::State& state)
{
    for (auto _ : state)
        loadBarScene();
}

// The mesh file is read from the working directory, as the program does.
void BM_loadMeshScene(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(QUORVALENTI_MESH_FILE).parent_path());
    for (auto _ : state)
        benchmark::DoNotOptimize(loadMeshScene());
    std::filesystem::current_path(previous);
}

void BM_loadFinaleScene(benchmark::State& state)
{
    for (auto _ : state)
        loadFinaleScene();
}

BENCHMARK(BM_startUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadBarScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadMeshScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadFinaleScene)->Unit(benchmark::kMillisecond);

}  // namespace

// Time per frame of each scene routine at its heaviest, with the song moving
// a sixtieth of a second per frame, and the loaders' start-up cost.
#include <benchmark/benchmark.h>

#include "core/frame.h"
#include "core/song_position.h"
#include "core/trig_tables.h"
#include "scene_loading.h"
#include "scenes/scene_catalogue.h"

namespace {

constexpr float ticksAt60Fps = 20.0f / 60.0f;

// Runs `scene` frame after frame at song order `order`.
void runScene(benchmark::State& state, SceneFn scene, int order)
{
    loadShowOnce();
    songOrder = order;
    songRow = 0;
    for (auto _ : state) {
        scene(frameBuffer, depthBuffer, ticksAt60Fps);
        benchmark::DoNotOptimize(frameBuffer.data());
    }
}

// From order 4 the opening draws its texture, both pictures and three fades.
void BM_openingScene(benchmark::State& state) { runScene(state, openingScene, 4); }
// Four centres.
void BM_tunnelScene(benchmark::State& state) { runScene(state, tunnelScene, 9); }
// Two centres and the large spots.
void BM_tunnelScene2(benchmark::State& state) { runScene(state, tunnelScene2, 18); }

// Over a tunnel frame, with the logo lit on every frame.
void BM_logoOverlay(benchmark::State& state)
{
    loadShowOnce();
    songOrder = 9;
    tunnelScene(frameBuffer, depthBuffer, ticksAt60Fps);
    for (auto _ : state) {
        pulseA = 1.0f;
        logoOverlay(frameBuffer, depthBuffer, ticksAt60Fps);
        benchmark::DoNotOptimize(frameBuffer.data());
    }
}

BENCHMARK(BM_openingScene);
BENCHMARK(BM_tunnelScene);
BENCHMARK(BM_tunnelScene2);
BENCHMARK(BM_logoOverlay);

void BM_loadTunnelScene(benchmark::State& state)
{
    buildTrigTables();
    for (auto _ : state)
        loadTunnelScene();
}

void BM_loadTunnelScene2(benchmark::State& state)
{
    buildTrigTables();
    for (auto _ : state)
        loadTunnelScene2();
}

void BM_loadOpeningAndLogo(benchmark::State& state)
{
    for (auto _ : state) {
        loadLogoOverlay();
        loadOpeningScene();
    }
}

BENCHMARK(BM_loadTunnelScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadTunnelScene2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadOpeningAndLogo)->Unit(benchmark::kMillisecond);

}  // namespace

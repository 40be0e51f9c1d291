// The music's cost and the smoothness of its clock, on the show's own song.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"
#include "song.h"

namespace {

const std::vector<std::uint8_t>& showSong()
{
    static const std::vector<std::uint8_t> bytes = itw::writeIt(composeSong());
    return bytes;
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A fixed-step session at one step a second: each clockStep renders one
// second of the song the way the silent output and the fixed-step clock
// do (with the cheapest interpolation), scanning rows for notes as it goes.
void BM_SilentPlaybackPerSecondOfMusic(benchmark::State& state)
{
    if (!startSoundFromMemory(showSong(), {.fixedFps = 1})) {
        state.SkipWithError("the song does not load");
        return;
    }
    startPlayback();
    clockStep();
    for (auto _ : state)
        benchmark::DoNotOptimize(clockStep());
    shutdownSound();
    state.SetLabel("time per second of music");
}
BENCHMARK(BM_SilentPlaybackPerSecondOfMusic)->Unit(benchmark::kMillisecond);

// The sound-card path in real time (SDL's dummy device, so it runs
// anywhere): the whole process's CPU time over a few seconds of music,
// with the frame thread asleep. Interpolation as on a real card.
void BM_SoundCardPlaybackCpuPerSecondOfMusic(benchmark::State& state)
{
    constexpr double seconds = 3.0;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!startSoundFromMemory(showSong(), {})) {
        state.SkipWithError("no SDL dummy device");
        return;
    }
    startPlayback();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        cpu = processSeconds() - before;
    }
    shutdownSound();
    unsetenv("SDL_AUDIODRIVER");
    state.counters["cpu_ms_per_s"] = cpu / seconds * 1000;
}
BENCHMARK(BM_SoundCardPlaybackCpuPerSecondOfMusic)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ticks of consecutive frames at 60 frames a second on the silent output:
// a smooth clock gives 20/60 = 0.333 every frame, whatever the 23 ms blocks.
// Frames that wake late get more, as they should; the clock's own error is
// what is left after taking the frames' real spacing away.
void BM_TicksSpreadAt60Fps(benchmark::State& state)
{
    constexpr int frames = 240;
    if (!startSoundFromMemory(showSong(), {.silent = true})) {
        state.SkipWithError("the song does not load");
        return;
    }
    std::vector<double> ticks, errors;
    for (auto _ : state) {
        startPlayback();
        auto before = std::chrono::steady_clock::now();
        clockStep();
        auto due = before;
        for (int i = 0; i < frames; ++i) {
            due += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(due);
            const auto now = std::chrono::steady_clock::now();
            const float t = clockStep();
            ticks.push_back(t);
            errors.push_back(t - std::chrono::duration<double>(now - before).count() * 20);
            before = now;
        }
    }
    shutdownSound();
    auto spread = [&](const std::vector<double>& values, const char* name) {
        double sum = 0, squares = 0;
        for (double v : values) {
            sum += v;
            squares += v * v;
        }
        const double mean = sum / static_cast<double>(values.size());
        state.counters[std::string(name) + "_mean"] = mean;
        state.counters[std::string(name) + "_sd"] =
            std::sqrt(std::max(0.0, squares / static_cast<double>(values.size()) - mean * mean));
        state.counters[std::string(name) + "_min"] = *std::min_element(values.begin(), values.end());
        state.counters[std::string(name) + "_max"] = *std::max_element(values.begin(), values.end());
    };
    spread(ticks, "ticks");
    spread(errors, "clock_error");
}
BENCHMARK(BM_TicksSpreadAt60Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

// What one clockStep costs a frame in a real-time session.
void BM_ClockStepRealTime(benchmark::State& state)
{
    if (!startSoundFromMemory(showSong(), {.silent = true})) {
        state.SkipWithError("the song does not load");
        return;
    }
    startPlayback();
    for (auto _ : state)
        benchmark::DoNotOptimize(clockStep());
    shutdownSound();
}
BENCHMARK(BM_ClockStepRealTime);

}  // namespace

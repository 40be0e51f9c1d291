#include "shell/headless.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scenes/bar_scene.h"
#include "scenes/finale_scene.h"
#include "scenes/logo_overlay.h"
#include "scenes/mesh_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/timeline.h"
#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"
#include "shell/music.h"
#include "shell/screenshot.h"
#include "text/converters.h"
#include "text/grey_remap.h"

namespace {

using Clock = std::chrono::steady_clock;

struct NamedStage {
    SceneFn scene;  // null for the stages after the scenes
    const char* name;
};

// What a frame costs, stage by stage: every scene routine by its own name,
// then the two steps that turn the frame into cells.
constexpr std::array<NamedStage, 9> stages{{
    {openingScene, "openingScene"},
    {tunnelScene, "tunnelScene"},
    {logoOverlay, "logoOverlay"},
    {meshScene, "meshScene"},
    {barScene, "barScene"},
    {finaleScene, "finaleScene"},
    {tunnelScene2, "tunnelScene2"},
    {nullptr, "greyRemap"},
    {nullptr, "convert1x1"},
}};
constexpr int remapStage = 7;
constexpr int convertStage = 8;

// A show that has not ended after this much song has lost its way.
constexpr double longestShowSeconds = 3600.0;

enum class ShowEnd {
    wrapped,      // back at order 0 after the end was armed
    reachedTime,  // at the song time asked for
    tooLong,
};

struct ShowRun {
    ShowEnd end = ShowEnd::tooLong;
    long frames = 0;  // the last frame, which is not converted when the show wrapped, included
    double songSeconds = 0.0;
};

int stageOf(SceneFn scene)
{
    for (int i = 0; i < remapStage; ++i)
        if (stages[i].scene == scene)
            return i;
    // The timeline runs a routine this table does not name.
    std::fprintf(stderr, "quorvalenti: a scene routine without a name in the bench table\n");
    std::abort();
}

// One frame as runFrame runs it, step for step, with a stopwatch around each
// stage and the conversion into cellGrid standing in for the presentation.
// True when the show is over; that frame is then neither remapped nor converted.
template <typename Record>
bool timedFrame(Record record)
{
    const float ticks = clockStep();
    for (SceneFn scene : scenesAt(songOrder)) {
        const Clock::time_point start = Clock::now();
        scene(frameBuffer, depthBuffer, ticks);
        record(stageOf(scene), Clock::now() - start);
    }
    if (songOrder == 0 && endArmed == 1)
        return true;

    Clock::time_point start = Clock::now();
    greyRemap(frameBuffer);
    record(remapStage, Clock::now() - start);

    start = Clock::now();
    const CellConverter& converter = useColour ? static_cast<const CellConverter&>(shadeConverter)
                                               : static_cast<const CellConverter&>(glyphConverter);
    const ConvertRect wholeFrame{0, 0, frameColumns, frameRows};
    converter.convert1x1(frameBuffer.data(), wholeFrame, frameColumns, 0, 0, cellGrid.data());
    record(convertStage, Clock::now() - start);
    return false;
}

// Plays the song from its start, one frame per 1/fps s, until the show ends,
// or until the frame at song time stopSeconds when that is not negative.
// onFrame sees every converted grid.
template <typename Record, typename OnFrame>
ShowRun runShow(int fps, double stopSeconds, Record record, OnFrame onFrame)
{
    const double limit = stopSeconds >= 0.0 ? stopSeconds : longestShowSeconds;
    const long lastFrame = static_cast<long>(std::floor(limit * fps));
    ShowRun run;
    startPlayback();
    for (long frame = 0;; ++frame) {
        run.frames = frame + 1;
        run.songSeconds = static_cast<double>(frame) / fps;
        if (timedFrame(record)) {
            run.end = ShowEnd::wrapped;
            return run;
        }
        onFrame();
        if (frame == lastFrame) {
            run.end = stopSeconds >= 0.0 ? ShowEnd::reachedTime : ShowEnd::tooLong;
            return run;
        }
    }
}

double milliseconds(float seconds) { return seconds * 1000.0; }

}  // namespace

std::uint64_t gridDigest(std::uint64_t digest, const CellGrid& cells)
{
    for (std::uint16_t cell : cells)
        for (int shift = 0; shift < 16; shift += 8) {
            digest ^= (cell >> shift) & 0xffu;
            digest *= 1099511628211ull;
        }
    return digest;
}

int runBench(int fps)
{
    // Room for every frame of a long song, so that the timing itself does
    // not allocate as it goes.
    std::array<std::vector<float>, stages.size()> samples;
    for (std::vector<float>& stage : samples)
        stage.reserve(static_cast<std::size_t>(fps) * 600);
    std::uint64_t digest = gridDigestStart;

    const Clock::time_point start = Clock::now();
    const ShowRun run = runShow(
        fps, -1.0,
        [&](int stage, Clock::duration spent) {
            samples[stage].push_back(std::chrono::duration<float>(spent).count());
        },
        [&] { digest = gridDigest(digest, cellGrid); });
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("\n\n%-14s %8s %11s %11s\n", "stage", "frames", "median ms", "max ms");
    for (std::size_t i = 0; i < stages.size(); ++i) {
        std::vector<float>& times = samples[i];
        if (times.empty()) {
            std::printf("%-14s %8d %11s %11s\n", stages[i].name, 0, "-", "-");
            continue;
        }
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        const float median = *middle;
        const float longest = *std::max_element(times.begin(), times.end());
        std::printf("%-14s %8zu %11.4f %11.4f\n", stages[i].name, times.size(), milliseconds(median),
                    milliseconds(longest));
    }
    std::printf("\n%ld frames, %.2f s of song at %d frames per second, run in %.2f s\n", run.frames,
                run.songSeconds, fps, wallSeconds);
    std::printf("digest of the converted grids: %016llx\n", static_cast<unsigned long long>(digest));
    if (run.end == ShowEnd::wrapped) {
        std::printf("end: the song wrapped to order 0 after the end was armed\n");
        return 0;
    }
    std::printf("end: no end after %.0f s of song (order %d, row %d)\n", longestShowSeconds, songOrder, songRow);
    return 1;
}

int runScreenshot(int fps, double seconds, const char* path)
{
    const ShowRun run = runShow(fps, seconds, [](int, Clock::duration) {}, [] {});
    // The loading line is not ended yet.
    std::printf("\n\n");
    std::fflush(stdout);
    if (run.end == ShowEnd::wrapped) {
        std::fprintf(stderr, "quorvalenti: the show ends at %.2f s of song, before %.2f s\n", run.songSeconds,
                     seconds);
        return 1;
    }
    if (!writeScreenshot(cellGrid, path))
        return 1;
    std::printf("%s: the console at %.3f s of song (frame %ld from 0, order %d, row %d)\n", path,
                run.songSeconds, run.frames - 1, songOrder, songRow);
    return 0;
}

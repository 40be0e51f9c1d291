#include "program/headless.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/song_position.h"
#include "platform/music.h"
#include "platform/screenshot.h"
#include "program/frame_path.h"
#include "scenes/scene_catalogue.h"

namespace {

// What a frame costs, stage by stage: every scene routine by its own name,
// in the catalogue's order, then the two steps that turn the frame into cells.
constexpr std::array<const char*, sceneCatalogue.size() + 2> stageNames = [] {
    std::array<const char*, sceneCatalogue.size() + 2> names{};
    for (std::size_t i = 0; i < sceneCatalogue.size(); ++i)
        names[i] = sceneCatalogue[i].name;
    names[sceneCatalogue.size()] = "greyRemap";
    names[sceneCatalogue.size() + 1] = "convert1x1";
    return names;
}();

// Every stage's time on every frame. Room for every frame of a long song is
// kept from the start, so that the timing itself does not allocate as it goes.
class BenchTimer final : public StageTimer {
public:
    explicit BenchTimer(std::size_t frames)
    {
        for (std::vector<float>& stage : samples)
            stage.reserve(frames);
    }

    void record(const char* stage, StageClock::duration spent) override
    {
        for (std::size_t i = 0; i < stageNames.size(); ++i)
            if (std::strcmp(stageNames[i], stage) == 0) {
                samples[i].push_back(std::chrono::duration<float>(spent).count());
                return;
            }
    }

    std::array<std::vector<float>, stageNames.size()> samples;
};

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

// Plays the song from its start, one frame per 1/fps s, until the show ends,
// or until the frame at song time stopSeconds when that is not negative.
// onFrame sees every converted grid.
template <typename OnFrame>
ShowRun runFixedStep(int fps, CellMode mode, double stopSeconds, StageTimer* timer, OnFrame onFrame)
{
    const double limit = stopSeconds >= 0.0 ? stopSeconds : longestShowSeconds;
    const long lastFrame = static_cast<long>(std::floor(limit * fps));
    ShowRun run;
    startPlayback();
    for (long frame = 0;; ++frame) {
        run.frames = frame + 1;
        run.songSeconds = static_cast<double>(frame) / fps;
        if (runFrame(clockStep(), mode, timer)) {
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

int runBench(int fps, CellMode mode)
{
    BenchTimer timer(static_cast<std::size_t>(fps) * 600);
    std::uint64_t digest = gridDigestStart;

    const StageClock::time_point start = StageClock::now();
    const ShowRun run = runFixedStep(fps, mode, -1.0, &timer, [&] { digest = gridDigest(digest, cellGrid); });
    const double wallSeconds = std::chrono::duration<double>(StageClock::now() - start).count();

    std::printf("\n\n%-14s %8s %11s %11s\n", "stage", "frames", "median ms", "max ms");
    for (std::size_t i = 0; i < stageNames.size(); ++i) {
        std::vector<float>& times = timer.samples[i];
        if (times.empty()) {
            std::printf("%-14s %8d %11s %11s\n", stageNames[i], 0, "-", "-");
            continue;
        }
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        const float median = *middle;
        const float longest = *std::max_element(times.begin(), times.end());
        std::printf("%-14s %8zu %11.4f %11.4f\n", stageNames[i], times.size(), milliseconds(median),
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

int runScreenshot(int fps, CellMode mode, double seconds, const char* path)
{
    const ShowRun run = runFixedStep(fps, mode, seconds, nullptr, [] {});
    // The loading line is not ended yet.
    std::printf("\n\n");
    std::fflush(stdout);
    if (run.end == ShowEnd::wrapped) {
        std::fprintf(stderr, "quorvalenti: the show ends at %.2f s of song, before %.2f s\n", run.songSeconds,
                     seconds);
        return 1;
    }
    ScreenshotPresenter picture(path);
    if (!picture.present(cellGrid)) {
        std::fprintf(stderr, "quorvalenti: %s\n", picture.problem().c_str());
        return 1;
    }
    std::printf("%s: the console at %.3f s of song (frame %ld from 0, order %d, row %d)\n", path,
                run.songSeconds, run.frames - 1, songOrder, songRow);
    return 0;
}

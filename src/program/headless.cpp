#include "program/headless.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <unistd.h>

#include "core/data_files.h"
#include "core/song_position.h"
#include "platform/modules/modules.h"
#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"
#include "platform/surfaces/screenshot.h"
#include "platform/terminal/cast_recorder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/standard_streams.h"
#include "program/messages.h"
#include "program/record_progress.h"
#include "program/show_session.h"
#include "scenes/scene_catalogue.h"
#include "scenes/timeline.h"

namespace {

// Every stage's time on every frame, stage by stage: every scene routine,
// in the catalogue's order, then the two steps that turn the frame into
// cells. Room for every frame of a long song is kept from the start, so
// that the timing itself does not allocate as it goes.
class BenchTimer final : public StageTimer {
public:
    explicit BenchTimer(std::size_t frames)
    {
        for (std::vector<float>& stage : samples)
            stage.reserve(frames);
    }

    void record(Stage stage, StageClock::duration spent) override
    {
        samples[static_cast<std::size_t>(stage)].push_back(std::chrono::duration<float>(spent).count());
    }

    std::array<std::vector<float>, stageCount> samples;
};

// A show that has not ended after this much song has lost its way.
constexpr double longestShowSeconds = 3600.0;

enum class ShowEnd {
    wrapped,      // back at order 0 after the end was armed
    reachedTime,  // at the song time asked for
    tooLong,
    stopped,      // the frame's presenter or the user stopped it
};

struct ShowRun {
    ShowEnd end = ShowEnd::tooLong;
    long frames = 0;  // the last frame, which is not converted when the show wrapped, included
    double songSeconds = 0.0;
};

// Plays the song from its start, one frame per 1/fps s, until the show ends,
// or until frame `lastFrame` when that is not negative. onFrame(frame) sees
// every converted grid; when it returns false, the run stops there.
template <typename OnFrame>
ShowRun runFixedStep(int fps, CellMode mode, long lastFrame, StageTimer* timer, OnFrame onFrame)
{
    const long finalFrame = lastFrame >= 0 ? lastFrame : static_cast<long>(longestShowSeconds * fps);
    ShowRun run;
    startPlayback();
    for (long frame = 0;; ++frame) {
        run.frames = frame + 1;
        run.songSeconds = static_cast<double>(frame) / fps;
        if (stepShow(mode, nullptr, timer).over) {
            run.end = ShowEnd::wrapped;
            return run;
        }
        if (!onFrame(frame)) {
            run.end = ShowEnd::stopped;
            return run;
        }
        if (frame == finalFrame) {
            run.end = lastFrame >= 0 ? ShowEnd::reachedTime : ShowEnd::tooLong;
            return run;
        }
    }
}

double milliseconds(float seconds) { return seconds * 1000.0; }

// The time the frame path spends, in two sums: the scenes drawing, and the
// frame turned into cells.
class SumTimer final : public StageTimer {
public:
    void record(Stage stage, StageClock::duration spent) override
    {
        const double seconds = std::chrono::duration<double>(spent).count();
        const bool converting = stage == Stage::greyRemap || stage == Stage::convert1x1;
        (converting ? convertingSeconds : drawingSeconds) += seconds;
    }

    double drawingSeconds = 0.0;
    double convertingSeconds = 0.0;
};

// The scene or scenes of the song's order, for the progress line.
std::string scenesNow()
{
    std::string names;
    for (const SceneFn draw : scenesAt(songOrder)) {
        if (!names.empty())
            names += '+';
        const char* name = sceneName(draw);
        names += name ? name : "?";
    }
    return names.empty() ? "-" : names;
}

// A file's size and its bit rate over `seconds`, as the report gives them.
std::string fileSizeText(const std::string& path, double seconds)
{
    DataFile file;
    if (!openDataFile(path, std::numeric_limits<std::size_t>::max(), file).empty())
        return "?";
    const auto bytes = static_cast<double>(file.size());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB, %.2f Mbit/s", bytes / 1e6, bytes * 8.0 / 1e6 / seconds);
    return text;
}

struct Recorded {
    int status = 1;
    long frames = 0;
    double wallSeconds = 0.0;
};

// Runs the show into a recording (a video or a terminal recording) from frame
// `first` to `last` (to the end of the show when negative).
Recorded recordShow(Recording& recorder, int fps, CellMode mode, long first, long last, bool needsLastSound,
                    SumTimer& timer)
{
    Recorded result;
    if (quitRequested() || !recorder.setUp(nullptr)) {
        if (!quitRequested())
            say(recorder.problem());
        return result;
    }
    const long expected = last >= 0 ? last - first + 1
                                     : std::lround(songLengthSeconds() * fps) - first;
    RecordProgress progress(isatty(STDERR_FILENO) != 0, expected);

    const StageClock::time_point start = StageClock::now();
    const ShowRun run = runFixedStep(fps, mode, last, &timer, [&](long frame) {
        if (quitRequested())
            return false;
        if (frame < first)
            return true;
        if (!recorder.present(cellGrid, drawnFrame()))
            return false;
        ++result.frames;
        progress.update(result.frames, scenesNow().c_str());
        return true;
    });
    // The sound of the last frame's 1/fps s is heard with the next step, and
    // the resampler looks a little further ahead; the recorder keeps only
    // what belongs to the frames. After the show's wrap nothing follows.
    if (run.end == ShowEnd::reachedTime && needsLastSound) {
        clockStep();
        clockStep();
    }
    progress.finish();

    if (quitRequested()) {
        recorder.shutDown();
        notice("recording stopped; nothing written");
        return result;
    }
    if (run.end == ShowEnd::stopped || run.end == ShowEnd::tooLong || result.frames == 0) {
        recorder.shutDown();
        if (run.end == ShowEnd::stopped)
            say(recorder.problem());
        else if (run.end == ShowEnd::tooLong)
            say(formatted("no end after %.0f s of song; nothing written", longestShowSeconds));
        else
            say(formatted("the show ends at %.2f s of song, before the recording begins", run.songSeconds));
        return result;
    }
    // Ctrl-C while the file is completed (an .mp4's index moved to its
    // front, which rewrites the whole file) stops that too.
    if (!recorder.finish()) {
        if (quitRequested())
            notice("recording stopped; nothing written");
        else
            say(recorder.problem());
        return result;
    }
    result.wallSeconds = std::chrono::duration<double>(StageClock::now() - start).count();
    result.status = 0;
    return result;
}

void printRecorded(const RecordRequest& request, const Recorded& done, int fps, long first, const char* what)
{
    const double seconds = static_cast<double>(done.frames) / fps;
    writeText(stdout, request.file + formatted(": %s, %ld frames at %d per second (%.3f s of song from %.3f s), %s\n",
                                               what, done.frames, fps, seconds, static_cast<double>(first) / fps,
                                               fileSizeText(request.file, seconds).c_str()));
    std::printf("made in %.2f s: %.0f frames per second, %.1fx real time\n", done.wallSeconds,
                static_cast<double>(done.frames) / done.wallSeconds,
                static_cast<double>(done.frames) / fps / done.wallSeconds);
}

void printTimes(const char* name, double seconds, double wallSeconds)
{
    std::printf("  %-24s %7.2f s %5.1f%%\n", name, seconds, 100.0 * seconds / wallSeconds);
}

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
    const ShowRun run = runFixedStep(fps, mode, -1, &timer, [&](long) {
        digest = gridDigest(digest, cellGrid);
        return true;
    });
    const double wallSeconds = std::chrono::duration<double>(StageClock::now() - start).count();

    beginReport();
    std::printf("%-14s %8s %11s %11s\n", "stage", "frames", "median ms", "max ms");
    for (std::size_t i = 0; i < stageCount; ++i) {
        const char* name = stageName(static_cast<Stage>(i));
        std::vector<float>& times = timer.samples[i];
        if (times.empty()) {
            std::printf("%-14s %8d %11s %11s\n", name, 0, "-", "-");
            continue;
        }
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        const float median = *middle;
        const float longest = *std::max_element(times.begin(), times.end());
        std::printf("%-14s %8zu %11.4f %11.4f\n", name, times.size(), milliseconds(median),
                    milliseconds(longest));
    }
    std::printf("\n%ld frames, %.2f s of song at %d frames per second, run in %.2f s\n", run.frames,
                run.songSeconds, fps, wallSeconds);
    std::printf("digest of the converted grids: %016llx\n", static_cast<unsigned long long>(digest));
    if (run.end == ShowEnd::wrapped) {
        std::printf(songOrder == 0 ? "end: the song wrapped to order 0 after the end was armed\n"
                                   : "end: the song came round to its beginning, though not to order 0\n");
        return 0;
    }
    std::printf("end: no end after %.0f s of song (order %d, row %d)\n", longestShowSeconds, songOrder, songRow);
    return 1;
}

int runScreenshot(int fps, CellMode mode, double seconds, const char* path)
{
    const auto frame = static_cast<long>(std::floor(seconds * fps));
    const ShowRun run = runFixedStep(fps, mode, frame, nullptr, [](long) { return true; });
    beginReport();
    if (run.end == ShowEnd::wrapped) {
        // The frame at the wrap is drawn but never shown.
        say(formatted("the show's last frame is at %.3f s of song; there is none at %g s",
                      static_cast<double>(run.frames - 2) / fps, seconds));
        return 1;
    }
    ScreenshotPresenter picture(path);
    if (!picture.present(cellGrid, drawnFrame())) {
        say(picture.problem());
        return 1;
    }
    writeText(stdout, path + formatted(": the console at %.3f s of song (frame %ld from 0, order %d, row %d)\n",
                                       run.songSeconds, run.frames - 1, songOrder, songRow));
    return 0;
}

int runRecord(int fps, CellMode mode, const RecordRequest& request)
{
    beginReport();
    RecordingFormat format = RecordingFormat::mp4;
    recordingFormatOf(request.file, format);
    const auto first = static_cast<long>(std::floor(request.from * fps));
    const long last = request.to >= 0.0 ? std::max(first, static_cast<long>(std::floor(request.to * fps)) - 1) : -1;
    SumTimer timer;

    if (format == RecordingFormat::cast) {
        CastRecorder cast(request.file, "Quorvalenti", fps);
        const Recorded done = recordShow(cast, fps, mode, first, last, false, timer);
        if (done.status == 0)
            printRecorded(request, done, fps, first, "asciicast v2, 80x50");
        return done.status;
    }

    std::string problem;
    const std::unique_ptr<VideoRecording> opened = openVideoRecorder({.path = request.file,
                                                                     .format = format,
                                                                     .scale = request.scale,
                                                                     .lossless = request.lossless,
                                                                     .fast = request.fast,
                                                                     .fps = fps,
                                                                     .firstFrame = first},
                                                                    problem);
    if (!opened) {
        say(problem);
        return 1;
    }
    VideoRecording& video = *opened;
    const Recorded done = recordShow(video, fps, mode, first, last, true, timer);
    if (done.status != 0)
        return done.status;
    const char* codecs = format == RecordingFormat::webm ? "VP9 and Opus"
                         : request.lossless            ? "FFV1 and FLAC"
                         : format == RecordingFormat::mkv ? "H.264 and FLAC"
                                                          : "H.264 and AAC";
    char what[64];
    std::snprintf(what, sizeof what, "%dx%d, %s", screenshotWidth * request.scale, screenshotHeight * request.scale,
                  codecs);
    printRecorded(request, done, fps, first, what);
    const RecordingTimes& spent = video.times();
    const double accounted = timer.drawingSeconds + timer.convertingSeconds + spent.paintingCells +
                             spent.convertingColours + spent.encodingVideo + spent.encodingAudio;
    printTimes("drawing (scenes)", timer.drawingSeconds, done.wallSeconds);
    printTimes("converting to cells", timer.convertingSeconds, done.wallSeconds);
    printTimes("painting cells", spent.paintingCells, done.wallSeconds);
    printTimes("converting colours", spent.convertingColours, done.wallSeconds);
    printTimes("encoding video", spent.encodingVideo, done.wallSeconds);
    printTimes("encoding audio", spent.encodingAudio, done.wallSeconds);
    printTimes("the song and the rest", done.wallSeconds - accounted, done.wallSeconds);
    return 0;
}

// How far the picture and the sound are apart on the real audio path, with
// SDL's disk driver standing in for a sound card. Every time the driver
// takes a block (its file grows), the song time the frame clock said was
// being heard at that moment is set against the song time of the block's
// first sample. Run in the directory that holds the song:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/av.raw av_offset /tmp/av.raw [SECONDS]
// Prints the median offset and its spread in ms; positive: the picture is ahead.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/sound/audio_output.h"
#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Take {
    Clock::time_point at;
    long framesBefore;  // audio frames in the file before this block
};

struct Shown {
    Clock::time_point at;
    double songSeconds;  // what the clock says is heard
};

long fileFrames(const char* path)
{
    struct stat status {};
    // 32-bit float stereo, as the output asks for.
    return stat(path, &status) == 0 ? static_cast<long>(status.st_size) / 8 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: av_offset RAWFILE [SECONDS]\n");
        return 2;
    }
    const char* path = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    const SoundStart sound = startSound({});
    if (!sound || !sound.notice.empty()) {
        std::fprintf(stderr, "no card through SDL: %s%s\n", sound.problem.c_str(), sound.notice.c_str());
        return 1;
    }

    std::vector<Take> takes;
    takes.reserve(100000);
    std::atomic<bool> done{false};
    const long framesAtStart = fileFrames(path);
    startPlayback();
    std::thread watcher([&] {
        long frames = fileFrames(path);
        while (!done.load()) {
            const long now = fileFrames(path);
            if (now != frames) {
                takes.push_back({Clock::now(), frames - framesAtStart});
                frames = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::vector<Shown> shown;
    double songSeconds = 0.0;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        songSeconds += clockStep() / 20.0;
        shown.push_back({Clock::now(), songSeconds});
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    done.store(true);
    watcher.join();
    shutdownSound();

    // The clock's song time at each take, between the frames around it;
    // takes before the song's first block (silence while paused) are left out.
    std::vector<double> offsets;
    for (const Take& take : takes) {
        if (take.framesBefore < 0)
            continue;
        const auto after = std::lower_bound(shown.begin(), shown.end(), take.at,
                                            [](const Shown& s, Clock::time_point t) { return s.at < t; });
        if (after == shown.begin() || after == shown.end())
            continue;
        const Shown& before = *(after - 1);
        const double span = std::chrono::duration<double>(after->at - before.at).count();
        const double into = std::chrono::duration<double>(take.at - before.at).count();
        const double clockSeconds = before.songSeconds + (after->songSeconds - before.songSeconds) * into / span;
        offsets.push_back((clockSeconds - static_cast<double>(take.framesBefore) / audioSampleRate) * 1000.0);
    }
    if (offsets.empty()) {
        std::fprintf(stderr, "the driver took no blocks\n");
        return 1;
    }
    // The first second settles the clock; the rest is the steady state.
    const std::size_t settle = std::min<std::size_t>(offsets.size() / 4, 44);
    offsets.erase(offsets.begin(), offsets.begin() + static_cast<long>(settle));
    std::sort(offsets.begin(), offsets.end());
    std::printf("picture ahead of the sound by %.1f ms (median; 10%%: %.1f, 90%%: %.1f, %zu blocks)\n",
                offsets[offsets.size() / 2], offsets[offsets.size() / 10], offsets[offsets.size() * 9 / 10],
                offsets.size());
    return 0;
}

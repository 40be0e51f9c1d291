// The silent output: a thread of our own that renders the next block at the
// moment the listener would begin to hear it. It sleeps to absolute
// deadlines, so however late one wake-up comes, over any stretch it takes
// exactly audioSampleRate frames a second and the song keeps real time.
#include <array>
#include <atomic>
#include <thread>

#include "shell/audio_output.h"

namespace {

enum class Phase { closed, waiting, playing, stopping };

using AudioFrames = std::chrono::duration<std::int64_t, std::ratio<1, audioSampleRate>>;

AudioRenderFn renderBlock = nullptr;
std::atomic<Phase> phase{Phase::closed};
// A plain pointer, so no static destructor can meet a thread still running.
std::thread* worker = nullptr;
std::array<float, 2 * audioBlockFrames> blockSamples;

void play()
{
    phase.wait(Phase::waiting);
    const AudioClock::time_point start = AudioClock::now();
    for (std::int64_t block = 0;; ++block) {
        const AudioClock::time_point due =
            start + std::chrono::duration_cast<AudioClock::duration>(AudioFrames(block * audioBlockFrames));
        std::this_thread::sleep_until(due);
        if (phase.load() != Phase::playing)
            return;
        // Nothing waits in a silent output: the block is heard as it is made.
        renderBlock({blockSamples.data(), audioBlockFrames, due, 0});
    }
}

bool openSilent(AudioRenderFn render, std::string& reason)
{
    renderBlock = render;
    phase.store(Phase::waiting);
    try {
        const SignalsBlocked quiet;
        worker = new std::thread(play);
    } catch (const std::exception& error) {
        phase.store(Phase::closed);
        reason = std::string("cannot start the silent output's thread: ") + error.what();
        return false;
    }
    return true;
}

void startSilent()
{
    phase.store(Phase::playing);
    phase.notify_all();
}

void stopSilent()
{
    if (!worker)
        return;
    phase.store(Phase::stopping);
    phase.notify_all();
    worker->join();
    delete worker;
    worker = nullptr;
}

void closeSilent()
{
    phase.store(Phase::closed);
}

}  // namespace

const AudioOutput silentAudioOutput = {openSilent, startSilent, stopSilent, closeSilent};

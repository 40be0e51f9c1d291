// The silent output: a thread of our own that plays like a card holding one
// block besides the one being made: when the listener would begin to hear
// a block, it renders the next. It sleeps to absolute deadlines, so however
// late one wake-up comes, over any stretch it takes exactly audioSampleRate
// frames a second and the song keeps real time; and as every stamp is a
// deadline, the clock runs on undisturbed through a wake-up up to a block
// late.
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "platform/audio_output.h"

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
    // Blocks 0 and 1 at once, block n when block n - 1 begins to be heard.
    for (std::int64_t block = 0;; ++block) {
        const std::int64_t heard = std::max<std::int64_t>(block - 1, 0) * audioBlockFrames;
        const AudioClock::time_point due = start + std::chrono::duration_cast<AudioClock::duration>(AudioFrames(heard));
        std::this_thread::sleep_until(due);
        if (phase.load() != Phase::playing)
            return;
        const int waiting = static_cast<int>(block * audioBlockFrames - heard);
        renderBlock({blockSamples.data(), audioBlockFrames, due, waiting});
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

const AudioOutput silentAudioOutput = {openSilent, startSilent, stopSilent, closeSilent, nullptr};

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
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/sound/audio_output.h"
#include "platform/process_signals.h"

namespace {

enum class Phase { closed, waiting, playing, stopping };

using AudioFrames = std::chrono::duration<std::int64_t, std::ratio<1, audioSampleRate>>;

AudioRenderFn renderBlock = nullptr;
std::atomic<Phase> phase{Phase::closed};
// Wakes the thread when the phase changes, so a stop is answered at once
// rather than at the next block. Never destroyed, like the thread: a session
// left open is stopped from another file's static destructor, which may run
// after this file's.
std::mutex& phaseLock = *new std::mutex;
std::condition_variable& phaseChanged = *new std::condition_variable;
// A plain pointer, so no static destructor can meet a thread still running.
std::thread* worker = nullptr;
std::array<float, 2 * audioBlockFrames> blockSamples;

void setPhase(Phase next)
{
    {
        const std::lock_guard hold(phaseLock);
        phase.store(next);
    }
    phaseChanged.notify_all();
}

// Sleeps until `due` or until the phase is no longer `now`.
void waitWhile(Phase now, AudioClock::time_point due)
{
    std::unique_lock hold(phaseLock);
    phaseChanged.wait_until(hold, due, [now] { return phase.load() != now; });
}

void play()
{
    {
        std::unique_lock hold(phaseLock);
        phaseChanged.wait(hold, [] { return phase.load() != Phase::waiting; });
    }
    const AudioClock::time_point start = AudioClock::now();
    // Blocks 0 and 1 at once, block n when block n - 1 begins to be heard.
    for (std::int64_t block = 0;; ++block) {
        const std::int64_t heard = std::max<std::int64_t>(block - 1, 0) * audioBlockFrames;
        const AudioClock::time_point due = start + std::chrono::duration_cast<AudioClock::duration>(AudioFrames(heard));
        waitWhile(Phase::playing, due);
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
    setPhase(Phase::playing);
}

void stopSilent()
{
    if (!worker)
        return;
    setPhase(Phase::stopping);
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

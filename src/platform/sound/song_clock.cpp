// The song clock, on the frame thread. The rendering thread publishes after
// each block which frame the listener hears when (the heard clock); the
// frame thread reads it, interpolates it to the present, and takes from the
// player's event ring whatever has been heard by then: so time, order, row
// and pulses all describe the same moment, the one in the listener's ears.
#include "platform/sound/song_clock.h"

#include <algorithm>
#include <chrono>

#include "core/song_position.h"
#include "platform/sound/snapshot_ring.h"
#include "platform/sound/song_clock_internal.h"
#include "platform/sound/song_player_internal.h"

namespace {

// At `stampNs` the listener hears frame `heardFrame`; from then on one more
// frame every 1/44100 s, but never past what has been rendered (and
// published) by then: `window` frames further.
struct HeardClock {
    std::int64_t heardFrame;
    std::int64_t stampNs;
    std::int64_t window;
};

// Between the rendering thread and the frame thread. The tag is the
// writer's: the frame thread's before the output starts, then the
// rendering thread's.
SeqSlot<HeardClock> heardClock;
std::uint64_t heardClockTag = 0;

// The frame thread's.
AudioClock::time_point (*presentTime)() = AudioClock::now;
double lastHeard = 0;
bool firstStep = true;
float prevTime = 0.0f;
int heardOrder = 0;
int heardRow = 0;

std::int64_t nanoseconds(AudioClock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The sample frame being heard now. A late block holds it at the end of
// what has been rendered; a block whose stamp disagrees with the previous
// one's (a sound card's callbacks jitter) never takes it back.
double heardFrames()
{
    const HeardClock clock = heardClock.loadLatest();
    const double elapsed = static_cast<double>(nanoseconds(presentTime()) - clock.stampNs) * 1e-9 * audioSampleRate;
    const double heard = static_cast<double>(clock.heardFrame) + std::min(elapsed, static_cast<double>(clock.window));
    lastHeard = std::max(lastHeard, heard);
    return lastHeard;
}

double songMilliseconds(double frames)
{
    return frames * 1000.0 / audioSampleRate;
}

}  // namespace

void publishHeardClock(std::int64_t heardFrame, AudioClock::time_point stamp, std::int64_t window)
{
    heardClock.store({heardFrame, nanoseconds(stamp), window}, ++heardClockTag);
}

void setSongClockTime(AudioClock::time_point (*now)())
{
    presentTime = now ? now : AudioClock::now;
}

void startHeardClock()
{
    publishHeardClock(0, presentTime(), 0);
}

float clockStep()
{
    if (firstStep) {
        prevTime = static_cast<float>(songMilliseconds(heardFrames()) * 0.001f);
        firstStep = false;
    } else {
        advanceFixedStep();
    }
    const double heard = heardFrames();
    const double now = songMilliseconds(heard) * 0.001f;
    const float dt = static_cast<float>(now - prevTime);
    prevTime = static_cast<float>(now);
    takeHeardEvents(heard, heardOrder, heardRow, songCameRound);
    songOrder = heardOrder;
    songRow = heardRow;
    return static_cast<float>(dt * 20.0);
}

void resetSongClock()
{
    heardClock.clear();
    heardClockTag = 0;
    presentTime = AudioClock::now;
    lastHeard = 0;
    firstStep = true;
    prevTime = 0.0f;
    heardOrder = 0;
    heardRow = 0;
    songOrder = 0;
    songRow = 0;
    songCameRound = false;
}

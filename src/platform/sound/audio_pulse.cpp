// The sound card through a sound server that speaks PulseAudio's protocol
// (PulseAudio itself, or PipeWire's Pulse interface): unlike SDL, the server
// tells how far behind the frames handed to it the listener is, so the song
// clock counts the server's latency, whatever its buffer or the device
// (Bluetooth headphones hold a fifth of a second). libpulse-simple is
// opened at run time, only when a server is there, like SDL.
//
// A thread of our own asks the server for its latency, renders a block and
// writes it; the write returns once the server has room, which paces it.
#include <dlfcn.h>
#include <pulse/simple.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/process_signals.h"
#include "platform/sound/audio_card_internal.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/heard_latency.h"
#include "platform/sound/library_calls.h"

namespace {

struct PulseCalls {
    decltype(&pa_simple_new) open;
    decltype(&pa_simple_free) free;
    decltype(&pa_simple_write) write;
    decltype(&pa_simple_get_latency) latency;
    const char* (*describe)(int error);  // pa_strerror, in libpulse itself
};
PulseCalls pulse{};

// Asked of the server unless PULSE_LATENCY_MSEC says otherwise: four blocks
// in its buffer (93 ms: the song clock counts them, and a loaded machine
// rarely lets it run dry), one block at a time.
constexpr int bufferBlocks = 4;
constexpr int frameBytes = 2 * sizeof(float);

AudioRenderFn renderBlock = nullptr;
pa_simple* stream = nullptr;
enum class Phase { waiting, playing, stopping };
std::atomic<Phase> phase{Phase::waiting};
std::thread* worker = nullptr;  // a plain pointer, as the silent output's
float blockSamples[2 * audioBlockFrames];

// Opens the library once and for all; false with the reason when it is not
// installed.
bool loadPulse(std::string& reason)
{
    if (pulse.open)
        return true;
    void* library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reason = dlerror();
        return false;
    }
    PulseCalls calls{};
    if (!(findCall(library, "pa_simple_new", calls.open) && findCall(library, "pa_simple_free", calls.free) &&
          findCall(library, "pa_simple_write", calls.write) &&
          findCall(library, "pa_simple_get_latency", calls.latency) &&
          findCall(library, "pa_strerror", calls.describe))) {
        reason = "libpulse-simple lacks the playback calls";
        return false;
    }
    pulse = calls;
    return true;
}

// The server to talk to: the one PULSE_SERVER names (libpulse reads it
// itself), else the user's own, when its socket is there. Asking libpulse
// to find one could start a server of its own.
bool findServer(std::string& server, std::string& reason)
{
    if (const char* named = std::getenv("PULSE_SERVER"); named && *named) {
        server.clear();
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/pulse/native";
        if (stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            server = "unix:" + socket;
            return true;
        }
    }
    reason = "no sound server";
    return false;
}

double seconds(AudioClock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void play()
{
    phase.wait(Phase::waiting);
    HeardLatency heard(static_cast<double>(bufferBlocks * audioBlockFrames) / audioSampleRate);
    const auto blockTime = std::chrono::duration_cast<AudioClock::duration>(
        std::chrono::duration<double>(static_cast<double>(audioBlockFrames) / audioSampleRate));
    std::optional<AudioClock::time_point> lost;  // when the server went away
    while (phase.load() == Phase::playing) {
        if (lost) {
            // Without a server the song goes on silently in real time, as
            // on the silent output.
            *lost += blockTime;
            std::this_thread::sleep_until(*lost);
            renderBlock({blockSamples, audioBlockFrames, *lost, audioBlockFrames});
            continue;
        }
        int error = 0;
        const pa_usec_t reported = pulse.latency(stream, &error);
        const AudioClock::time_point stamp = AudioClock::now();
        std::optional<double> latency;
        if (reported != static_cast<pa_usec_t>(-1))
            latency = static_cast<double>(reported) * 1e-6;
        const double counted = heard.follow(latency, seconds(stamp));
        const int waiting = static_cast<int>(counted * audioSampleRate + 0.5);
        renderBlock({blockSamples, audioBlockFrames, stamp, waiting});
        if (pulse.write(stream, blockSamples, sizeof blockSamples, &error) < 0)
            lost = AudioClock::now();
    }
}

bool openPulse(AudioRenderFn render, std::string& reason)
{
    std::string server;
    if (!loadPulse(reason) || !findServer(server, reason))
        return false;
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, audioSampleRate, 2};
    const auto blockBytes = static_cast<std::uint32_t>(audioBlockFrames * frameBytes);
    const pa_buffer_attr buffer{static_cast<std::uint32_t>(-1), bufferBlocks * blockBytes, static_cast<std::uint32_t>(-1),
                                blockBytes, static_cast<std::uint32_t>(-1)};
    int error = 0;
    {
        const SignalsBlocked quiet;  // libpulse starts a thread of its own
        stream = pulse.open(server.empty() ? nullptr : server.c_str(), "Quorvalenti", PA_STREAM_PLAYBACK, nullptr,
                            "the song", &sampleFormat, nullptr, &buffer, &error);
    }
    if (!stream) {
        reason = pulse.describe(error);
        return false;
    }
    renderBlock = render;
    phase.store(Phase::waiting);
    try {
        const SignalsBlocked quiet;
        worker = new std::thread(play);
    } catch (const std::exception& problem) {
        pulse.free(stream);
        stream = nullptr;
        reason = std::string("cannot start the sound thread: ") + problem.what();
        return false;
    }
    return true;
}

void setPhase(Phase next)
{
    phase.store(next);
    phase.notify_all();
}

void startPulse()
{
    setPhase(Phase::playing);
}

void stopPulse()
{
    if (!worker)
        return;
    // The thread sees it after at most one write, a block's time.
    setPhase(Phase::stopping);
    worker->join();
    delete worker;
    worker = nullptr;
}

void closePulse()
{
    if (stream)
        pulse.free(stream);
    stream = nullptr;
}

}  // namespace

const AudioOutput pulseAudioOutput = {openPulse, startPulse, stopPulse, closePulse, nullptr};

// The sound card through a sound server that speaks PulseAudio's protocol
// (PulseAudio itself, or PipeWire's Pulse interface): unlike SDL, the server
// tells how far behind the frames handed to it the listener is, so the song
// clock counts the server's latency, whatever its buffer or the device
// (Bluetooth headphones hold a fifth of a second). libpulse is opened at run
// time, only when a server is there, like SDL.
//
// A server can stop answering (frozen, or a socket that only accepts), so
// nothing here ever waits on it: a main loop of our own, driven by a thread
// of our own, writes a block whenever the server has room and otherwise
// waits at most a block's time. Connecting has a deadline; a server that
// takes nothing for a while is left to itself while the song goes on
// silently in real time, and is heard again once it takes blocks again; on
// shutdown it is dropped without a goodbye.
#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <sys/stat.h>

#include <algorithm>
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
    decltype(&pa_mainloop_new) newLoop;
    decltype(&pa_mainloop_free) freeLoop;
    decltype(&pa_mainloop_get_api) loopApi;
    decltype(&pa_mainloop_prepare) prepare;
    decltype(&pa_mainloop_poll) poll;
    decltype(&pa_mainloop_dispatch) dispatch;
    decltype(&pa_mainloop_wakeup) wakeUp;
    decltype(&pa_context_new) newContext;
    decltype(&pa_context_connect) connect;
    decltype(&pa_context_get_state) contextState;
    decltype(&pa_context_errno) contextError;
    decltype(&pa_context_disconnect) disconnect;
    decltype(&pa_context_unref) releaseContext;
    decltype(&pa_stream_new) newStream;
    decltype(&pa_stream_connect_playback) connectPlayback;
    decltype(&pa_stream_get_state) streamState;
    decltype(&pa_stream_writable_size) room;
    decltype(&pa_stream_write) write;
    decltype(&pa_stream_get_latency) latency;
    decltype(&pa_stream_disconnect) disconnectStream;
    decltype(&pa_stream_unref) releaseStream;
    decltype(&pa_strerror) describe;
};
PulseCalls pulse{};

// Asked of the server unless PULSE_LATENCY_MSEC says otherwise: four blocks
// in its buffer (93 ms: the song clock counts them, and a loaded machine
// rarely lets it run dry), one block at a time.
constexpr int bufferBlocks = 4;
constexpr int frameBytes = 2 * sizeof(float);
constexpr std::size_t blockBytes = audioBlockFrames * frameBytes;

// A server answers a local connection in milliseconds; one that has not in
// this long will not (frozen, or not a sound server at all).
constexpr auto connectLimit = std::chrono::seconds(2);
// A server that asks for nothing this long has stopped playing (frozen, or
// its device stuck): longer than any server's burst of requests, short
// enough that the picture hardly stops.
constexpr auto stallLimit = std::chrono::milliseconds(500);

AudioRenderFn renderBlock = nullptr;
pa_mainloop* loop = nullptr;
pa_context* context = nullptr;
pa_stream* stream = nullptr;
bool serverHung = false;
enum class Phase { waiting, playing, stopping };
std::atomic<Phase> phase{Phase::waiting};
std::thread* worker = nullptr;  // a plain pointer, as the silent output's
float blockSamples[2 * audioBlockFrames];

// Opens the library once and for all; false with the reason when it is not
// installed.
bool loadPulse(std::string& reason)
{
    if (pulse.newLoop)
        return true;
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reason = dlerror();
        return false;
    }
    PulseCalls c{};
    void* l = library;
    if (!(findCall(l, "pa_mainloop_new", c.newLoop) && findCall(l, "pa_mainloop_free", c.freeLoop) &&
          findCall(l, "pa_mainloop_get_api", c.loopApi) && findCall(l, "pa_mainloop_prepare", c.prepare) &&
          findCall(l, "pa_mainloop_poll", c.poll) && findCall(l, "pa_mainloop_dispatch", c.dispatch) &&
          findCall(l, "pa_mainloop_wakeup", c.wakeUp) && findCall(l, "pa_context_new", c.newContext) &&
          findCall(l, "pa_context_connect", c.connect) && findCall(l, "pa_context_get_state", c.contextState) &&
          findCall(l, "pa_context_errno", c.contextError) && findCall(l, "pa_context_disconnect", c.disconnect) &&
          findCall(l, "pa_context_unref", c.releaseContext) && findCall(l, "pa_stream_new", c.newStream) &&
          findCall(l, "pa_stream_connect_playback", c.connectPlayback) &&
          findCall(l, "pa_stream_get_state", c.streamState) && findCall(l, "pa_stream_writable_size", c.room) &&
          findCall(l, "pa_stream_write", c.write) && findCall(l, "pa_stream_get_latency", c.latency) &&
          findCall(l, "pa_stream_disconnect", c.disconnectStream) && findCall(l, "pa_stream_unref", c.releaseStream) &&
          findCall(l, "pa_strerror", c.describe))) {
        reason = "libpulse lacks the playback calls";
        return false;
    }
    pulse = c;
    return true;
}

// The server to talk to: the one PULSE_SERVER names, else the user's own,
// when its socket is there. Asking libpulse to find one could start a server
// of its own.
bool findServer(std::string& server, std::string& reason)
{
    if (const char* named = std::getenv("PULSE_SERVER"); named && *named) {
        server = named;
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

// One pass of the main loop: whatever the server sent is dealt with, after
// waiting for it until `until` at most (or a wake-up).
void iterate(AudioClock::time_point until)
{
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(until - AudioClock::now());
    const int timeout = static_cast<int>(std::clamp<std::chrono::microseconds::rep>(wait.count(), 0, 1000000));
    if (pulse.prepare(loop, timeout) < 0)
        return;
    pulse.poll(loop);
    pulse.dispatch(loop);
}

bool gone()
{
    return pulse.contextState(context) != PA_CONTEXT_READY || pulse.streamState(stream) != PA_STREAM_READY;
}

void play()
{
    phase.wait(Phase::waiting);
    HeardLatency heard(static_cast<double>(bufferBlocks * audioBlockFrames) / audioSampleRate);
    const auto blockTime = std::chrono::duration_cast<AudioClock::duration>(
        std::chrono::duration<double>(static_cast<double>(audioBlockFrames) / audioSampleRate));
    AudioClock::time_point lastTaken = AudioClock::now();
    // While the server takes nothing, `silent`: when the next block is due.
    bool silent = false;
    AudioClock::time_point silentNext{};
    while (phase.load() == Phase::playing) {
        const bool lost = gone();
        const std::size_t room = lost ? 0 : pulse.room(stream);
        if (room >= blockBytes && room != static_cast<std::size_t>(-1)) {
            pa_usec_t reported = 0;
            int negative = 0;
            const AudioClock::time_point stamp = AudioClock::now();
            std::optional<double> latency;
            if (pulse.latency(stream, &reported, &negative) == 0)
                latency = negative ? 0.0 : static_cast<double>(reported) * 1e-6;
            const double counted = heard.follow(latency, seconds(stamp));
            const int waiting = static_cast<int>(counted * audioSampleRate + 0.5);
            renderBlock({blockSamples, audioBlockFrames, stamp, waiting});
            pulse.write(stream, blockSamples, blockBytes, nullptr, 0, PA_SEEK_RELATIVE);
            lastTaken = stamp;
            silent = false;
            iterate(stamp);
            continue;
        }
        const AudioClock::time_point now = AudioClock::now();
        if (!silent && (lost || now - lastTaken >= stallLimit)) {
            silent = true;
            silentNext = now;
        }
        if (silent && now >= silentNext) {
            // Without a server that plays, the song goes on silently in real
            // time, as on the silent output.
            renderBlock({blockSamples, audioBlockFrames, silentNext, audioBlockFrames});
            silentNext += blockTime;
            continue;
        }
        iterate(silent ? silentNext : now + blockTime);
    }
}

// Runs the main loop until `ready` says yes (true) or no (false), or the
// deadline passes or the opening is abandoned (nothing).
template <typename Ready>
std::optional<bool> waitFor(AudioClock::time_point deadline, const Ready& ready)
{
    constexpr auto glance = std::chrono::milliseconds(20);  // how soon an abandoned opening is seen
    for (;;) {
        if (const std::optional<bool> answer = ready())
            return answer;
        const AudioClock::time_point now = AudioClock::now();
        if (now >= deadline || cardOpeningAbandoned())
            return std::nullopt;
        iterate(std::min(deadline, now + glance));
    }
}

std::optional<bool> contextReady()
{
    switch (pulse.contextState(context)) {
    case PA_CONTEXT_READY:
        return true;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        return false;
    default:
        return std::nullopt;
    }
}

std::optional<bool> streamReady()
{
    if (pulse.contextState(context) != PA_CONTEXT_READY)
        return false;
    switch (pulse.streamState(stream)) {
    case PA_STREAM_READY:
        return true;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        return false;
    default:
        return std::nullopt;
    }
}

void closePulse()
{
    // Disconnecting only closes the socket: a stuck server is not waited for.
    if (stream) {
        pulse.disconnectStream(stream);
        pulse.releaseStream(stream);
    }
    if (context) {
        pulse.disconnect(context);
        pulse.releaseContext(context);
    }
    if (loop)
        pulse.freeLoop(loop);
    stream = nullptr;
    context = nullptr;
    loop = nullptr;
}

// Connects to `server` and opens the playback stream, within connectLimit;
// false with the reason, naming the server.
bool connectStream(const std::string& server, std::string& reason)
{
    const AudioClock::time_point deadline = AudioClock::now() + connectLimit;
    const std::string what = "the sound server " + server;
    const auto failed = [&reason, &what](std::optional<bool> answer) {
        if (answer)
            reason = what + " refused us (" + pulse.describe(pulse.contextError(context)) + ")";
        else if (cardOpeningAbandoned())
            reason = "given up while connecting to " + what;
        else {
            reason = what + " did not answer within 2 s";
            serverHung = true;
        }
        return false;
    };
    loop = pulse.newLoop();
    context = loop ? pulse.newContext(pulse.loopApi(loop), "Quorvalenti") : nullptr;
    if (!context) {
        reason = "libpulse cannot start";
        return false;
    }
    // PULSE_SERVER may name a list of servers, which libpulse tries in turn.
    if (pulse.connect(context, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return failed(false);
    if (const std::optional<bool> answer = waitFor(deadline, contextReady); answer != true)
        return failed(answer);

    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, audioSampleRate, 2};
    const pa_buffer_attr buffer{static_cast<std::uint32_t>(-1), bufferBlocks * static_cast<std::uint32_t>(blockBytes),
                                static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(blockBytes),
                                static_cast<std::uint32_t>(-1)};
    stream = pulse.newStream(context, "the song", &sampleFormat, nullptr);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (!stream || pulse.connectPlayback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        return failed(false);
    if (const std::optional<bool> answer = waitFor(deadline, streamReady); answer != true)
        return failed(answer);
    return true;
}

bool openPulse(AudioRenderFn render, std::string& reason)
{
    serverHung = false;
    std::string server;
    if (!loadPulse(reason) || !findServer(server, reason))
        return false;
    if (!connectStream(server, reason)) {
        closePulse();
        return false;
    }
    renderBlock = render;
    phase.store(Phase::waiting);
    try {
        const SignalsBlocked quiet;
        worker = new std::thread(play);
    } catch (const std::exception& problem) {
        closePulse();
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
    // The thread never waits on the server: woken, it sees this at once, or
    // after the block it is rendering.
    setPhase(Phase::stopping);
    pulse.wakeUp(loop);
    worker->join();
    delete worker;
    worker = nullptr;
}

}  // namespace

bool soundServerHung()
{
    return serverHung;
}

const AudioOutput pulseAudioOutput = {openPulse, startPulse, stopPulse, closePulse, nullptr};

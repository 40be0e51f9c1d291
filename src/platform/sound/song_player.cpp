// The song player: the module loaded with libopenmpt, rendered on the
// output's thread, and what it reaches published for the song clock.
//
// One thread renders the song: the output's, or the frame thread itself in
// a fixed-step session. It never waits for the frame thread. As it goes, it
// publishes what it has reached, stamped with sample frames: every row the
// song enters and every note of a watched instrument (the event ring here),
// and after each block which frame the listener hears when (the heard clock,
// song_clock.cpp). The frame thread takes from the ring what has been heard.
#include "platform/sound/song_player.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <istream>
#include <memory>
#include <vector>

#include "core/data_files.h"
#include "core/song_position.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/snapshot_ring.h"
#include "platform/sound/song_clock_internal.h"
#include "platform/sound/song_file.h"
#include "platform/sound/song_player_internal.h"

void instrumentCallback(const void*, unsigned param)
{
    const int instrument = static_cast<int>(param & 0xFF);
    if (instrument == logoInstrument)
        pulseA.store(1.0f, std::memory_order_relaxed);
    else if (instrument == barInstrument)
        pulseB.store(1.0f, std::memory_order_relaxed);
}

namespace {

using InstrumentCallback = void (*)(const void* song, unsigned param);

// Rows are looked at after every sub-chunk, so a sub-chunk must be shorter
// than any row: the shortest lasts one tick at tempo 255, 432 frames. A row
// and its notes are announced at most this many frames after they begin.
constexpr int subChunkFrames = 128;
constexpr int highestNote = 120;  // libopenmpt numbers notes 1..120; above are off, cut, fade

struct SongEvent {
    std::int64_t frame;  // the first sample frame at which it is heard
    std::int32_t order;
    std::int32_t row;
    std::int32_t instrument;  // 0: the song entered this row; else a note of it
    std::int32_t cameRound;   // 1: entering this row, the song began again
};

// The song, touched by one thread at a time: the loader, then whichever
// thread renders, then shutdown once rendering has stopped.
std::unique_ptr<openmpt::module> song;
std::vector<int> lastInstrument;  // per channel, the instrument its notes play
std::int64_t renderedFrames = 0;
int renderedOrder = -1;
int renderedRow = -1;
double nextRoundSeconds = 0.0;  // where the song's time passes its next whole length
std::array<InstrumentCallback, 256> callbacks{};  // by instrument; set before playback

// Between the rendering thread and the frame thread: every row entered and
// every watched note, in the order rendered.
SnapshotRing<SongEvent, 4096> events;

// The frame thread's.
const AudioOutput* output = nullptr;
// Set before the output starts: frames heard later than the output says.
std::int64_t delayFrames = 0;

// The song has just entered `row`. A cell with a note plays the cell's
// instrument, or when it names none, the last instrument named on its
// channel; an instrument alone, a note-off, -cut or -fade plays nothing.
void scanRow(int row)
{
    const int pattern = song->get_current_pattern();
    for (std::size_t channel = 0; channel < lastInstrument.size(); ++channel) {
        const auto ch = static_cast<std::int32_t>(channel);
        const int named = song->get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument);
        if (named != 0)
            lastInstrument[channel] = named;
        const int note = song->get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
        const int played = lastInstrument[channel];
        if (note >= 1 && note <= highestNote && callbacks[played & 0xFF])
            events.push({renderedFrames, renderedOrder, row, played, 0});
    }
}

void renderSong(float* samples, int frames)
{
    while (frames > 0) {
        // Sub-chunks end on a fixed grid of frames, so what is announced
        // when does not depend on the size of the output's blocks.
        const int chunk = std::min(frames, subChunkFrames - static_cast<int>(renderedFrames % subChunkFrames));
        const std::size_t made = song->read_interleaved_stereo(audioSampleRate, chunk, samples);
        std::fill(samples + 2 * made, samples + 2 * chunk, 0.0f);
        renderedFrames += chunk;
        samples += 2 * chunk;
        frames -= chunk;

        const int order = song->get_current_order();
        const int row = song->get_current_row();
        // The player's own end of the song: playing round and round, its
        // time goes on counting, past one more length of the song each time
        // it begins again.
        const bool cameRound = song->get_position_seconds() >= nextRoundSeconds;
        if (cameRound)
            nextRoundSeconds += song->get_duration_seconds();
        if (order != renderedOrder || row != renderedRow || cameRound) {
            renderedOrder = order;
            renderedRow = row;
            events.push({renderedFrames, order, row, 0, cameRound ? 1 : 0});
            scanRow(row);
        }
    }
}

// The outputs' render function, on their thread.
void renderBlock(const AudioBlock& block)
{
    const std::int64_t handedBefore = renderedFrames;
    renderSong(block.samples, block.frames);
    // A delay below zero cannot bring forward what is not rendered yet.
    const std::int64_t waiting = std::max<std::int64_t>(block.queuedFrames + delayFrames, -block.frames);
    publishHeardClock(handedBefore - waiting, block.stamp, waiting + block.frames);
}

void setInstrumentCallback(InstrumentCallback callback, int instrument)
{
    callbacks[instrument & 0xFF] = callback;
}

// Why a loaded module cannot be the show's song, or "". `cutShortReason`
// tells what cutShort found in its bytes.
std::string unplayable(const openmpt::module& module, std::string cutShortReason)
{
    if (!cutShortReason.empty())
        return cutShortReason;
    const double seconds = module.get_duration_seconds();
    if (!(seconds > 0.0 && std::isfinite(seconds)))
        return "its length cannot be found";
    return {};
}

// Loads the song `open` makes, from bytes that `checkBytes` looks over (see
// cutShort).
template <typename Open, typename CheckBytes>
bool loadSong(const Open& open, const CheckBytes& checkBytes, std::size_t fileSize, std::string& reason)
{
    if (fileSize == 0) {
        reason = "the file is empty";
        return false;
    }
    song.reset();
    try {
        song = open(emptiedLoadLog());
    } catch (const std::exception& error) {
        reason = std::string("not a module (") + error.what() + ")";
        return false;
    }
    reason = unplayable(*song, checkBytes());
    if (!reason.empty()) {
        reason += firstLoadLogLine();
        song.reset();
        return false;
    }
    // Round and round: the show ends when the song comes back to order 0.
    song->set_repeat_count(-1);
    nextRoundSeconds = song->get_duration_seconds();
    lastInstrument.assign(static_cast<std::size_t>(song->get_num_channels()), 0);
    return true;
}

// When nobody listens, the cheapest interpolation is as good as any.
void renderForNobody()
{
    song->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
}

// The sound card unless the setup says otherwise or there is none, then the
// silent output; the fixed-step output for a fixed-step session.
bool openOutput(const SoundSetup& setup, SoundStart& start)
{
    std::string reason;
    if (setup.fixedFps > 0) {
        if (!setup.recorded)
            renderForNobody();
        setFixedStepRate(setup.fixedFps);
        output = &fixedStepAudioOutput;
        return fixedStepAudioOutput.open(renderBlock, reason);
    }
    if (!setup.silent) {
        const AudioOutput* card = setup.cardOutput ? setup.cardOutput : &cardAudioOutput;
        if (card->open(renderBlock, reason)) {
            output = card;
            delayFrames = std::int64_t{setup.audioDelayMs} * audioSampleRate / 1000;
            return true;
        }
        start.notice = "no sound card (" + reason + "); the song plays silently";
    }
    renderForNobody();
    if (silentAudioOutput.open(renderBlock, reason)) {
        output = &silentAudioOutput;
        return true;
    }
    start.problem = "no sound output: " + reason;
    return false;
}

// Plays the song `open` makes, named `name` in messages.
template <typename Open, typename CheckBytes>
SoundStart startSession(const Open& open, const CheckBytes& checkBytes, std::size_t fileSize, const std::string& name,
                        const SoundSetup& setup)
{
    SoundStart start;
    std::string reason;
    if (!loadSong(open, checkBytes, fileSize, reason)) {
        start.problem = "cannot play " + name + ": " + reason;
        return start;
    }
    pulseA.store(0.0f, std::memory_order_relaxed);
    pulseB.store(0.0f, std::memory_order_relaxed);
    setInstrumentCallback(instrumentCallback, logoInstrument);
    setInstrumentCallback(instrumentCallback, barInstrument);
    setSongClockTime(setup.now);
    if (!openOutput(setup, start))
        shutdownSound();
    return start;
}

// Ends a session the program forgot to end, before the statics above go.
struct SoundGuard {
    ~SoundGuard() { shutdownSound(); }
} soundGuard;

}  // namespace

void advanceFixedStep()
{
    if (output && output->advance)
        output->advance();
}

void takeHeardEvents(double heard, int& order, int& row, bool& cameRound)
{
    const auto heardBy = [heard](const SongEvent& event) { return static_cast<double>(event.frame) <= heard; };
    events.takeWhile(heardBy, [&order, &row, &cameRound](const SongEvent& event) {
        order = event.order;
        row = event.row;
        cameRound = cameRound || event.cameRound != 0;
        if (event.instrument != 0)
            callbacks[event.instrument & 0xFF](song.get(), static_cast<unsigned>(event.instrument));
    });
}

SoundStart startSoundFromMemory(std::span<const std::uint8_t> module, const SoundSetup& setup)
{
    shutdownSound();
    const auto open = [module](std::ostream& log) {
        return std::make_unique<openmpt::module>(module.data(), module.size(), log);
    };
    return startSession(open, [module] { return cutShort(module); }, module.size(), "the module in memory", setup);
}

SoundStart startSoundFromFile(const std::string& path, const SoundSetup& setup)
{
    shutdownSound();
    DataFile file;
    if (const std::string reason = openSongFile(path, file); !reason.empty())
        return {.problem = "cannot play " + path + ": " + reason, .notice = ""};
    const auto open = [&file](std::ostream& log) {
        SongFileStream buffer(file);
        std::istream stream(&buffer);
        return std::make_unique<openmpt::module>(stream, log);
    };
    return startSession(open, [&file] { return cutShort(file); }, file.size(), path, setup);
}

SoundStart startSound(const SoundSetup& setup)
{
    const std::string path = dataFilePath(songFileName);
    if (!pathExists(path)) {
        shutdownSound();
        SoundStart missing;
        missing.problem = std::string("cannot play ") + songFileName + ": not in the working directory nor in " +
                          installedDataDirectory();
        return missing;
    }
    return startSoundFromFile(path, setup);
}

double songLengthSeconds()
{
    return song ? song->get_duration_seconds() : 0.0;
}

void startPlayback()
{
    startHeardClock();
    if (output)
        output->start();
}

void shutdownSound()
{
    if (output)
        output->stop();
    song.reset();
    if (output)
        output->close();
    output = nullptr;

    delayFrames = 0;
    renderedFrames = 0;
    renderedOrder = -1;
    renderedRow = -1;
    nextRoundSeconds = 0.0;
    callbacks.fill(nullptr);
    events.clear();
    resetSongClock();
}

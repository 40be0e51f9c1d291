// Module playback with libopenmpt, and the song clock.
//
// One thread renders the song: the output's, or the frame thread itself in
// a fixed-step session. It never waits for the frame thread. As it goes, it
// publishes what it has reached, stamped with sample frames: every row the
// song enters and every note of a watched instrument (an event ring), and
// after each block which frame the listener hears when (the heard clock).
// The frame thread reads the heard clock, interpolates it to the present,
// and takes from the ring whatever has been heard by then: so time, order,
// row and pulses all describe the same moment, the one in the listener's ears.
#include "platform/sound/music.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

#include "core/data_files.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/snapshot_ring.h"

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
    std::int32_t unused;
};

// At `stampNs` the listener hears frame `heardFrame`; from then on one more
// frame every 1/44100 s, but never past what has been rendered (and
// published) by then: `window` frames further.
struct HeardClock {
    std::int64_t heardFrame;
    std::int64_t stampNs;
    std::int64_t window;
};

// The largest song file read; the show's own is under 2 MB.
constexpr std::size_t songSizeLimit = megabytes(64);

// libopenmpt reports what it finds in a module on std::clog unless given a
// stream of its own; the show's terminal is no place for it, so it is kept
// here, for the reason a module is refused. libopenmpt keeps the stream for
// the module's whole life.
std::ostringstream loadLog;

// An Impulse Tracker file's header: the counts of its order list and of the
// tables of file offsets that follow it, one per instrument, sample and pattern.
namespace it {
constexpr char signature[] = "IMPM";
constexpr std::size_t orderCountOffset = 0x20;  // then the instrument, sample and pattern counts
constexpr std::size_t headerSize = 0xC0;        // the order list follows
}  // namespace it

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Where an Impulse Tracker file's header tables end, or 0 for another kind
// of file (or one too short to tell).
std::size_t tablesEndOf(std::span<const std::uint8_t> head)
{
    if (head.size() < it::headerSize || !std::equal(it::signature, it::signature + 4, head.begin()))
        return 0;
    std::size_t offsets = 0;
    for (int table = 1; table <= 3; ++table)
        offsets += littleEndian(head, it::orderCountOffset + 2 * static_cast<std::size_t>(table), 2);
    return it::headerSize + littleEndian(head, it::orderCountOffset, 2) + 4 * offsets;
}

// Where an Impulse Tracker file is plainly cut short or scrambled: its
// header points past the end of the file. Loaders make up what is missing
// (empty patterns, silent instruments), and such a song plays wrong without
// a word. Sample data is not checked: a file that only lost its tail plays.
// `head` holds the file's first bytes, up to the end of its header tables
// where the file has them.
std::string cutShort(std::span<const std::uint8_t> head, std::size_t fileSize)
{
    const std::size_t tablesEnd = tablesEndOf(head);
    if (tablesEnd == 0)
        return {};
    const auto pastTheEnd = [fileSize](std::size_t at) {
        return "it is cut short or damaged: its header points to byte " + std::to_string(at) +
               ", past its end at byte " + std::to_string(fileSize);
    };
    if (tablesEnd > fileSize || tablesEnd > head.size())
        return pastTheEnd(tablesEnd);
    for (std::size_t tables = it::headerSize + littleEndian(head, it::orderCountOffset, 2); tables < tablesEnd;
         tables += 4)
        if (const std::uint32_t at = littleEndian(head, tables, 4); at >= fileSize)
            return pastTheEnd(at);
    return {};
}

// Why a loaded module cannot be the show's song, or "".
std::string unplayable(const openmpt::module& module, std::span<const std::uint8_t> head, std::size_t fileSize)
{
    if (std::string reason = cutShort(head, fileSize); !reason.empty())
        return reason;
    const double seconds = module.get_duration_seconds();
    if (!(seconds > 0.0 && std::isfinite(seconds)))
        return "its length cannot be found";
    return {};
}

// A song file as a stream libopenmpt reads where it likes: the header, then
// each sample straight into its own memory, so that the file's bytes are
// never all held at once beside the samples made from them.
class SongFileStream : public std::streambuf {
public:
    explicit SongFileStream(const DataFile& songFile) : file(songFile) {}

protected:
    int_type underflow() override
    {
        const long got = file.readAt(position, buffer.data(), buffer.size());
        if (got <= 0)
            return traits_type::eof();
        setg(buffer.data(), buffer.data(), buffer.data() + got);
        position += static_cast<std::size_t>(got);
        return traits_type::to_int_type(buffer[0]);
    }

    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
        std::copy_n(gptr(), done, out);
        gbump(static_cast<int>(done));
        while (done < count) {
            const long got = file.readAt(position, out + done, static_cast<std::size_t>(count - done));
            if (got <= 0)
                break;
            position += static_cast<std::size_t>(got);
            done += got;
        }
        return done;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override
    {
        const auto here = static_cast<off_type>(position) - (egptr() - gptr());
        const off_type from = way == std::ios_base::beg   ? 0
                              : way == std::ios_base::cur ? here
                                                          : static_cast<off_type>(file.size());
        return seekpos(from + offset, which);
    }

    pos_type seekpos(pos_type to, std::ios_base::openmode) override
    {
        if (to < 0)
            return pos_type(off_type(-1));
        position = static_cast<std::size_t>(to);
        setg(buffer.data(), buffer.data(), buffer.data());
        return to;
    }

private:
    const DataFile& file;
    std::size_t position = 0;  // in the file, of the buffer's end
    std::array<char, 16384> buffer;
};

// The file's first bytes up to the end of its header tables, or as many as
// it has: what cutShort reads.
std::vector<std::uint8_t> headOf(const DataFile& file)
{
    std::vector<std::uint8_t> head(std::min(file.size(), it::headerSize));
    auto readFrom = [&](std::size_t at) {
        while (at < head.size()) {
            const long got = file.readAt(at, head.data() + at, head.size() - at);
            if (got <= 0)
                break;
            at += static_cast<std::size_t>(got);
        }
        head.resize(at);
    };
    readFrom(0);
    const std::size_t tablesEnd = std::min(tablesEndOf(head), file.size());
    if (tablesEnd > head.size()) {
        const std::size_t read = head.size();
        head.resize(tablesEnd);
        readFrom(read);
    }
    return head;
}

// The first line libopenmpt logged while loading, in brackets, or "".
std::string firstLogLine()
{
    const std::string log = loadLog.str();
    if (log.empty())
        return {};
    return " [" + log.substr(0, log.find('\n')) + "]";
}

// The song, touched by one thread at a time: the loader, then whichever
// thread renders, then shutdown once rendering has stopped.
std::unique_ptr<openmpt::module> song;
std::vector<int> lastInstrument;  // per channel, the instrument its notes play
std::int64_t renderedFrames = 0;
int renderedOrder = -1;
int renderedRow = -1;
std::array<InstrumentCallback, 256> callbacks{};  // by instrument; set before playback

// Between the rendering thread and the frame thread: every row entered and
// every watched note, in the order rendered.
SnapshotRing<SongEvent, 4096> events;
SeqSlot<HeardClock> heardClock;
std::uint64_t heardClockTag = 0;

// The frame thread's.
const AudioOutput* output = nullptr;
double lastHeard = 0;
bool firstStep = true;
float prevTime = 0.0f;
int heardOrder = 0;
int heardRow = 0;

std::int64_t nanoseconds(AudioClock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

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
        if (order != renderedOrder || row != renderedRow) {
            renderedOrder = order;
            renderedRow = row;
            events.push({renderedFrames, order, row, 0, 0});
            scanRow(row);
        }
    }
}

// The outputs' render function, on their thread.
void renderBlock(const AudioBlock& block)
{
    const std::int64_t handedBefore = renderedFrames;
    renderSong(block.samples, block.frames);
    heardClock.store({handedBefore - block.queuedFrames, nanoseconds(block.stamp), block.queuedFrames + block.frames},
                     ++heardClockTag);
}

// The sample frame being heard now. A late block holds it at the end of
// what has been rendered; a block whose stamp disagrees with the previous
// one's (a sound card's callbacks jitter) never takes it back.
double heardFrames()
{
    const HeardClock clock = heardClock.loadLatest();
    const double elapsed = static_cast<double>(nanoseconds(AudioClock::now()) - clock.stampNs) * 1e-9 * audioSampleRate;
    const double heard = static_cast<double>(clock.heardFrame) + std::min(elapsed, static_cast<double>(clock.window));
    lastHeard = std::max(lastHeard, heard);
    return lastHeard;
}

double songMilliseconds(double frames)
{
    return frames * 1000.0 / audioSampleRate;
}

void takeHeardEvents(double heard)
{
    const auto heardBy = [heard](const SongEvent& event) { return static_cast<double>(event.frame) <= heard; };
    events.takeWhile(heardBy, [](const SongEvent& event) {
        heardOrder = event.order;
        heardRow = event.row;
        if (event.instrument != 0)
            callbacks[event.instrument & 0xFF](song.get(), static_cast<unsigned>(event.instrument));
    });
}

void setInstrumentCallback(InstrumentCallback callback, int instrument)
{
    callbacks[instrument & 0xFF] = callback;
}

// Loads the song `open` makes; `head` holds the file's first bytes (see
// cutShort).
template <typename Open>
bool loadSong(const Open& open, std::span<const std::uint8_t> head, std::size_t fileSize, std::string& reason)
{
    if (fileSize == 0) {
        reason = "the file is empty";
        return false;
    }
    song.reset();
    loadLog.str({});
    try {
        song = open();
    } catch (const std::exception& error) {
        reason = std::string("not a module (") + error.what() + ")";
        return false;
    }
    reason = unplayable(*song, head, fileSize);
    if (!reason.empty()) {
        reason += firstLogLine();
        song.reset();
        return false;
    }
    // Round and round: the show ends when the song comes back to order 0.
    song->set_repeat_count(-1);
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
        if (cardAudioOutput.open(renderBlock, reason)) {
            output = &cardAudioOutput;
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
template <typename Open>
SoundStart startSession(const Open& open, std::span<const std::uint8_t> head, std::size_t fileSize,
                        const std::string& name, const SoundSetup& setup)
{
    SoundStart start;
    std::string reason;
    if (!loadSong(open, head, fileSize, reason)) {
        start.problem = "cannot play " + name + ": " + reason;
        return start;
    }
    pulseA.store(0.0f, std::memory_order_relaxed);
    pulseB.store(0.0f, std::memory_order_relaxed);
    setInstrumentCallback(instrumentCallback, logoInstrument);
    setInstrumentCallback(instrumentCallback, barInstrument);
    if (!openOutput(setup, start))
        shutdownSound();
    return start;
}

// Ends a session the program forgot to end, before the statics above go.
struct SoundGuard {
    ~SoundGuard() { shutdownSound(); }
} soundGuard;

}  // namespace

SoundStart startSoundFromMemory(std::span<const std::uint8_t> module, const SoundSetup& setup)
{
    shutdownSound();
    const auto open = [module] { return std::make_unique<openmpt::module>(module.data(), module.size(), loadLog); };
    return startSession(open, module, module.size(), "the module in memory", setup);
}

SoundStart startSoundFromFile(const std::string& path, const SoundSetup& setup)
{
    shutdownSound();
    DataFile file;
    if (const std::string reason = openDataFile(path, songSizeLimit, file); !reason.empty())
        return {.problem = "cannot play " + path + ": " + reason, .notice = ""};
    const auto open = [&file] {
        SongFileStream buffer(file);
        std::istream stream(&buffer);
        return std::make_unique<openmpt::module>(stream, loadLog);
    };
    return startSession(open, headOf(file), file.size(), path, setup);
}

SoundStart startSound(const SoundSetup& setup)
{
    const std::string path = dataFilePath(songFileName);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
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
    heardClock.store({0, nanoseconds(AudioClock::now()), 0}, ++heardClockTag);
    if (output)
        output->start();
}

float clockStep()
{
    if (output && output->advance && !firstStep)
        output->advance();
    if (firstStep) {
        prevTime = static_cast<float>(songMilliseconds(heardFrames()) * 0.001f);
        firstStep = false;
    }
    const double heard = heardFrames();
    const double now = songMilliseconds(heard) * 0.001f;
    const float dt = static_cast<float>(now - prevTime);
    prevTime = static_cast<float>(now);
    takeHeardEvents(heard);
    songOrder = heardOrder;
    songRow = heardRow;
    return static_cast<float>(dt * 20.0);
}

void shutdownSound()
{
    if (output)
        output->stop();
    song.reset();
    if (output)
        output->close();
    output = nullptr;

    renderedFrames = 0;
    renderedOrder = -1;
    renderedRow = -1;
    callbacks.fill(nullptr);
    events.clear();
    heardClock.clear();
    heardClockTag = 0;
    lastHeard = 0;
    firstStep = true;
    prevTime = 0.0f;
    heardOrder = 0;
    heardRow = 0;
    songOrder = 0;
    songRow = 0;
}

/*
 * Starts songs from files and from memory, some whole and some damaged. The refusal tests cut or
 * patch the bytes of threePatternSong, so the place where a sample ends can be worked out by hand
 * and compared with the one in the message. firstSampleHeader finds the header that those patches
 * go into. The last test builds a larger song, plays it from both sources and compares the audio
 * float by float.
 */
#include "platform/sound/song_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/audio_output.h"
#include "platform/sound/song_clock.h"
#include "sound_session.h"

namespace {

using MusicLoading = SoundSession;

// The FIFO and /dev/zero cases have no end to reach, so the file's kind must be found out before
// its content is read; a loader that read first would hang here instead of failing.
TEST_F(MusicLoading, UnplayableFilesFailWithOneLineNamingFileAndReason)
{
    const TempDir dir;
    const std::string text = "this is not a module\n";
    const std::vector<std::uint8_t> song = threePatternSong();
    // The header as written, then bytes of no meaning.
    std::vector<std::uint8_t> scrambled(song.begin(), song.begin() + 0xC0);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 noise(11);
    for (int i = 0; i < 4000; ++i)
        scrambled.push_back(static_cast<std::uint8_t>(noise()));
    // `make` puts the file at the path it is given, and `reason` need only begin the text that
    // follows that path in the message. huge.it is created empty and then stretched, in the order
    // the comma operator guarantees, to 64 * 1024 * 1024 + 1 = 67108865 bytes, one more than
    // allowed.
    const struct {
        const char* file;
        std::function<void(const std::string&)> make;  // none: the file is missing
        std::string reason;
    } cases[] = {
        {"missing.it", nullptr, "No such file or directory"},
        {"empty.it", [](const std::string& path) { writeFile(path, {}); }, "the file is empty"},
        {"text.it", [&](const std::string& path) { writeFile(path, {text.begin(), text.end()}); }, "not a module"},
        {"directory.it", [](const std::string& path) { std::filesystem::create_directory(path); },
         "it is a directory, not a file"},
        // Nobody ever writes to it: reading would wait for ever.
        {"fifo.it", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "it is a FIFO, not a regular file"},
        {"zero.it", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "it is a device, not a regular file"},
        {"huge.it", [](const std::string& path) { std::filesystem::resize_file((writeFile(path, {}), path), (64 << 20) + 1); },
         "it is larger than the 64 MB allowed"},
        {"cut.it", [&](const std::string& path) { writeFile(path, {song.begin(), song.begin() + 0x100}); },
         "it is cut short or damaged"},
        {"scrambled.it", [&](const std::string& path) { writeFile(path, scrambled); }, "it is cut short or damaged"},
        // Only the end of the last sample is lost: the song would play with
        // a note cut off, without a word.
        {"tail.it", [&](const std::string& path) { writeFile(path, {song.begin(), song.end() - 8}); },
         "it is cut short or damaged: its sample 1 ends at byte " + std::to_string(song.size()) +
             ", past its end at byte " + std::to_string(song.size() - 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir.path / c.file).string();
        // An empty std::function tests false, and calling it would throw.
        if (c.make)
            c.make(path);
        const SoundStart start = startSoundFromFile(path, {.fixedFps = 60});
        EXPECT_FALSE(start);
        const std::string& message = start.problem;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: further detail may follow the reason.
        EXPECT_EQ(message.rfind("cannot play " + path + ": " + c.reason, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Where sample 1 of `song` keeps its header, as the header tables say.
std::size_t firstSampleHeader(const std::vector<std::uint8_t>& song)
{
    const auto u16 = [&song](std::size_t at) { return std::size_t{song[at]} | std::size_t{song[at + 1]} << 8; };
    // The 0xC0-byte header is followed by one byte per order and a 4-byte offset per instrument,
    // and only then by the sample offsets. 5 orders and 1 instrument would put the table at 0xC0 +
    // 5 + 4 = 0xC9.
    const std::size_t table = 0xC0 + u16(0x20) + 4 * u16(0x22);
    // The song must have a sample. The top byte is widened before its shift because a value such
    // as 0x80 << 24 does not fit an int.
    return song[table] | song[table + 1] << 8 | song[table + 2] << 16 | std::size_t{song[table + 3]} << 24;
}

// Every sample's data must lie inside the song, whatever its kind: 8 or 16
// bits, mono or stereo (twice the bytes), or compressed (a chain of blocks,
// each led by its 2-byte length, one per 0x4000 values of 16 bits). The
// threePatternSong's one sample, 32 frames of 16 bits, ends the file.
TEST_F(MusicLoading, SongsWhoseSampleDataRunsPastTheEndAreRefused)
{
    const std::vector<std::uint8_t> song = threePatternSong();
    const std::size_t header = firstSampleHeader(song);
    const std::size_t data = song[header + 0x48] | song[header + 0x49] << 8 | std::size_t{song[header + 0x4A]} << 16;
    // The ends expected below rest on this: 32 frames of 2 bytes finish exactly where the file
    // does, so one byte more is already outside.
    ASSERT_EQ(data + 64, song.size());
    // Bits are set first and cleared after, so a bit in both masks ends up clear. The cases use
    // 0x01 for a sample that has data, 0x02 for 16 bits, 0x04 for stereo and 0x08 for compressed.
    const auto setFlags = [header](std::vector<std::uint8_t>& bytes, int set, int clear) {
        bytes[header + 0x12] = static_cast<std::uint8_t>((bytes[header + 0x12] | set) & ~clear);
    };
    // Compressed, 0x4001 frames long: two blocks, the first `first` bytes.
    const auto compressed = [&](std::uint16_t first) {
        std::vector<std::uint8_t> bytes = song;
        setFlags(bytes, 0x08, 0);
        // 0x4001 with the low byte first, one frame more than a block holds, which is what makes a
        // second block necessary.
        bytes[header + 0x30] = 0x01;
        bytes[header + 0x31] = 0x40;
        bytes[data] = static_cast<std::uint8_t>(first);
        bytes[data + 1] = static_cast<std::uint8_t>(first >> 8);
        // The second block's length follows the first block and becomes 0 if both its bytes fit.
        // With `first` 10 it lies at data + 12 and the chain ends at data + 14; with 62 it would
        // begin at data + 64, the end of the file, so nothing is written.
        if (data + 4 + first <= bytes.size())
            bytes[data + 2 + first] = bytes[data + 3 + first] = 0;
        return bytes;
    };
    // The whole file ends at data + 64. As 8-bit the sample needs 32 bytes, as stereo 128. With a
    // first block of 62 bytes the next length would take up data + 64 and data + 65, so the end is
    // data + 66; with 63 the first block itself ends at data + 2 + 63 = data + 65.
    const struct {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        std::size_t endsAt;  // where sample 1 ends, past the end of the file; 0: the song plays
    } cases[] = {
        {"whole", [&] { return song; }, 0},
        {"lost its tail", [&] { return std::vector<std::uint8_t>(song.begin(), song.end() - 8); }, data + 64},
        {"read as 8-bit", [&] { auto bytes = song; setFlags(bytes, 0, 0x02); return bytes; }, 0},
        {"read as stereo", [&] { auto bytes = song; setFlags(bytes, 0x04, 0); return bytes; }, data + 128},
        {"marked empty, tail lost", [&] {
             std::vector<std::uint8_t> bytes(song.begin(), song.end() - 8);
             setFlags(bytes, 0, 0x01);
             return bytes;
         }, 0},
        {"compressed, both blocks inside", [&] { return compressed(10); }, 0},
        {"compressed, its second block's length outside", [&] { return compressed(62); }, data + 66},
        {"compressed, its first block outside", [&] { return compressed(63); }, data + 65},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = c.make();
        const std::string path = (dir.path / "sample.it").string();
        writeFile(path, bytes);
        // Both starts run while this list is built, memory first, before the body checks either
        // result. The name is what each message must call the song.
        for (const auto& [name, start] : {std::pair{std::string("the module in memory"),
                                                    startSoundFromMemory(bytes, {.fixedFps = 60})},
                                          {path, startSoundFromFile(path, {.fixedFps = 60})}}) {
            SCOPED_TRACE(name);
            if (c.endsAt == 0) {
                EXPECT_TRUE(start) << start.problem;
                continue;
            }
            const std::string reason = "cannot play " + name + ": it is cut short or damaged: its sample 1 ends at byte " +
                                       std::to_string(c.endsAt) + ", past its end at byte " +
                                       std::to_string(bytes.size());
            EXPECT_EQ(start.problem.rfind(reason, 0), 0u) << start.problem;
            EXPECT_EQ(start.problem.find('\n'), std::string::npos) << start.problem;
        }
    }
}

// The song is read from its file piece by piece, where libopenmpt seeks: it
// must sound exactly as the same bytes loaded whole. Samples larger than
// the reader's buffer are read straight to their place.
TEST_F(MusicLoading, SongFromItsFileSoundsAsTheSameBytesInMemory)
{
    itw::Module m = quickModule(3, 3);
    std::mt19937 noise(5);
    // As 16-bit values these are 100000, 6 and 140002 bytes, so a tiny sample stands between two
    // long ones.
    for (int length : {50000, 3, 70001}) {
        itw::Sample sample{.name = "noise", .c5Speed = 44100};
        for (int i = 0; i < length; ++i)
            sample.pcm.push_back(static_cast<std::int16_t>(noise()));
        m.samples.push_back(sample);
    }
    // The instruments get samples 2, 3 and 4, so each channel below plays different noise.
    for (int i = 0; i < 3; ++i)
        m.instruments[static_cast<std::size_t>(i)].sample = i + 2;
    auto& pattern = m.patterns.emplace_back(64);
    // The notes begin on rows 0, 7 and 14, one channel joining after another.
    for (int channel = 0; channel < 3; ++channel)
        pattern.at(channel * 7, channel) = {.note = itw::note('C', 5), .instrument = channel + 1};
    m.orders = {0};
    const std::vector<std::uint8_t> song = bytesOf(m);
    const TempDir dir;
    const std::string path = (dir.path / "noise.it").string();
    writeFile(path, song);

    // Plays a session that has already been started and returns its audio. The listener is set
    // before playback so that no block is missed.
    auto heard = [](const SoundStart& start) {
        std::vector<float> samples;
        EXPECT_TRUE(start) << start.problem;
        // The lambda captures nothing, so the vector travels through the context pointer. Each
        // frame is two floats, left and right.
        setFixedStepListener(
            [](void* context, const float* block, int frames) {
                static_cast<std::vector<float>*>(context)->insert(static_cast<std::vector<float>*>(context)->end(),
                                                                  block, block + 2 * frames);
            },
            &samples);
        startPlayback();
        for (int frame = 0; frame < 60; ++frame)
            clockStep();
        // The listener holds a pointer to the local vector, so it is removed before the vector
        // leaves this function. Shutting down lets the next song begin from its start.
        setFixedStepListener(nullptr, nullptr);
        shutdownSound();
        return samples;
    };
    const std::vector<float> fromMemory = heard(startSoundFromMemory(song, {.fixedFps = 60, .recorded = true}));
    const std::vector<float> fromFile = heard(startSoundFromFile(path, {.fixedFps = 60, .recorded = true}));
    // Two empty or silent recordings would also be equal, so length and loudness are checked
    // before the comparison. 60 steps at 60 a second are about one second, and 80000 floats are
    // 40000 stereo frames.
    ASSERT_GT(fromMemory.size(), 80000u);
    EXPECT_GT(*std::max_element(fromMemory.begin(), fromMemory.end()), 0.1f);
    EXPECT_EQ(fromFile, fromMemory);
}

}  // namespace

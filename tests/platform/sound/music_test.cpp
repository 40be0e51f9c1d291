#include "platform/sound/music.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "platform/sound/audio_output.h"
#include "test_modules.h"

namespace {

using std::chrono::steady_clock;

// Whether SDL's audio is running in this process, asked of the SDL that the
// card's output loads at run time: the test links no SDL of its own.
bool sdlAudioRunning()
{
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!sdl)
        return false;
    const auto wasInit = reinterpret_cast<decltype(&SDL_WasInit)>(dlsym(sdl, "SDL_WasInit"));
    const bool running = wasInit && wasInit(SDL_INIT_AUDIO) != 0;
    dlclose(sdl);
    return running;
}

// Every test ends its session, however it ends.
class SoundSession : public ::testing::Test {
protected:
    void TearDown() override
    {
        shutdownSound();
        unsetenv("SDL_AUDIODRIVER");
    }
};

// Three patterns of 32, 40 and 33 rows, the first played twice, with a
// skipped "+++" entry between: order numbers count the skipped entry.
std::vector<std::uint8_t> threePatternSong()
{
    itw::Module m = quickModule(1, 1);
    for (int rows : {32, 40, 33})
        m.patterns.emplace_back(rows).at(0, 0) = {.note = itw::note('C', 5), .instrument = 1};
    m.orders = {0, 1, itw::orderSkip, 0, 2};
    return bytesOf(m);
}

std::vector<std::pair<int, int>> threePatternRows()
{
    std::vector<std::pair<int, int>> rows;
    for (const auto& [order, count] : {std::pair{0, 32}, {1, 40}, {3, 32}, {4, 33}})
        for (int row = 0; row < count; ++row)
            rows.push_back({order, row});
    return rows;
}

// ---- ticks

using ClockTicks = SoundSession;

TEST_F(ClockTicks, FirstFrameIsZeroAndFiftyMillisecondsMakeOneTick)
{
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = 20}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    EXPECT_EQ(clockStep(), 1.0f);
    for (int frame = 2; frame < 40; ++frame)
        EXPECT_NEAR(clockStep(), 1.0f, 2e-5f) << "frame " << frame;
}

class ClockTicksPerSecond : public SoundSession, public ::testing::WithParamInterface<int> {};

TEST_P(ClockTicksPerSecond, OneSecondOfSongAddsUpToTwenty)
{
    const int fps = GetParam();
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = fps}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    double sum = 0;
    for (int frame = 0; frame < fps; ++frame)
        sum += clockStep();
    EXPECT_NEAR(sum, 20.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(ClockAtFramesPerSecond, ClockTicksPerSecond, ::testing::Values(1, 7, 20, 60, 144, 1000));

// ---- position

using ClockSong = SoundSession;

TEST_F(ClockSong, FollowsEveryRowAsHeardThenWrapsToTheStartWithTimeGoingOn)
{
    constexpr int fps = 400;  // 110.25 frames a step: every row is seen
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = fps}));
    startPlayback();
    std::vector<std::pair<int, int>> seen;
    double songTicks = 0;
    bool wrapped = false;
    for (int step = 0; step < 20000 && seen.size() < 137 + 10; ++step) {
        const float ticks = clockStep();
        if (step > 0) {
            ASSERT_GT(ticks, 0.0f) << "step " << step;
        }
        songTicks += ticks;
        const std::pair<int, int> position{songOrder, songRow};
        if (!seen.empty() && seen.back() == position)
            continue;
        seen.push_back(position);
        if (seen.size() <= 32) {
            // Rows of the first pattern start every 432 frames; a row is
            // never shown before it is heard, and late by at most one
            // 128-frame sub-chunk plus one step.
            const double frame = songTicks / 20 * 44100;
            EXPECT_GE(frame, songRow * quickRowFrames - 0.5) << "row " << songRow;
            EXPECT_LT(frame, songRow * quickRowFrames + 128 + 111) << "row " << songRow;
        }
        wrapped = wrapped || (seen.size() > 137 && position.first == 0);
    }
    std::vector<std::pair<int, int>> expected = threePatternRows();
    for (int row = 0; row < 10; ++row)
        expected.push_back({0, row});
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(wrapped);
}

using ClockFixedStep = SoundSession;

TEST_F(ClockFixedStep, EveryRunGivesTheSameFramesToTheSample)
{
    using Frame = std::tuple<float, int, int, float>;
    auto run = [] {
        std::vector<Frame> frames;
        EXPECT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = 144}));
        startPlayback();
        for (int i = 0; i < 300; ++i) {
            const float ticks = clockStep();
            frames.emplace_back(ticks, songOrder, songRow, pulseA.exchange(0.0f));
        }
        shutdownSound();
        return frames;
    };
    const std::vector<Frame> first = run();
    EXPECT_EQ(run(), first);
    EXPECT_NE(std::get<2>(first.back()), 0);  // it did move
}

// ---- pulses

// Instruments 1..9 on four channels; notes of 9 and 8 must raise pulseA and
// pulseB on exactly these rows, whether the cell names the instrument or the
// channel's last instrument plays; instruments alone, offs, cuts and fades
// and other instruments must not.
std::vector<std::uint8_t> pulseSong(int speed)
{
    itw::Module m = quickModule(9, 4);
    m.initialSpeed = speed;
    itw::Pattern& p = m.patterns.emplace_back(32);
    const int c5 = itw::note('C', 5);
    p.at(2, 0) = {.note = c5, .instrument = 9};
    p.at(5, 1) = {.note = c5, .instrument = 8};
    p.at(7, 2) = {.note = c5, .instrument = 3};
    p.at(9, 0) = {.note = itw::noteOff, .instrument = 8};  // channel 0 now plays 8
    p.at(11, 3) = {.instrument = 9};                       // channel 3 now plays 9
    p.at(13, 0) = {.note = c5};                            // 8
    p.at(15, 3) = {.note = c5};                            // 9
    p.at(17, 1) = {.note = c5, .instrument = 3};
    p.at(19, 1) = {.note = c5};  // 3
    p.at(21, 2) = {.note = itw::noteCut, .instrument = 9};
    p.at(23, 0) = {.note = c5, .instrument = 9};
    p.at(23, 1) = {.note = c5, .instrument = 8};
    p.at(25, 2) = {.note = itw::noteFade};
    p.at(27, 2) = {.note = c5};  // 9, named with the cut on row 21
    m.orders = {0};
    return bytesOf(m);
}

const std::vector<int> rowsOfPulseA = {2, 15, 23, 27};
const std::vector<int> rowsOfPulseB = {5, 13, 23};

struct PulseRun {
    const char* name;
    SoundSetup setup;
    int speed;
    const char* audioDriver;  // SDL's, for a sound-card session
};

void PrintTo(const PulseRun& run, std::ostream* out)
{
    *out << run.name;
}

class MusicPulses : public SoundSession, public ::testing::WithParamInterface<PulseRun> {};

TEST_P(MusicPulses, RiseForInstrumentsNineAndEightOnTheRowsTheyPlay)
{
    const PulseRun& run = GetParam();
    if (run.audioDriver)
        setenv("SDL_AUDIODRIVER", run.audioDriver, 1);
    ASSERT_TRUE(startSoundFromMemory(pulseSong(run.speed), run.setup));
    startPlayback();
    std::vector<int> risesA, risesB;
    int lastRow = -1;
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (steady_clock::now() < deadline) {
        clockStep();
        if (songRow < lastRow)
            break;  // back at the start
        const bool newRow = songRow != lastRow;
        lastRow = songRow;
        for (auto [pulse, rises] : {std::pair{&pulseA, &risesA}, {&pulseB, &risesB}})
            if (pulse->exchange(0.0f) == 1.0f) {
                EXPECT_TRUE(newRow) << "a pulse without a new row, at row " << songRow;
                rises->push_back(songRow);
            }
        if (run.setup.fixedFps == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(lastRow, 31);
    EXPECT_EQ(risesA, rowsOfPulseA);
    EXPECT_EQ(risesB, rowsOfPulseB);
}

INSTANTIATE_TEST_SUITE_P(MusicSessions, MusicPulses,
                         ::testing::Values(PulseRun{"fixedStep", {.fixedFps = 400}, 1, nullptr},
                                           PulseRun{"silentRealTime", {.silent = true}, 2, nullptr},
                                           // The card renders a block or two ahead of the ear.
                                           PulseRun{"soundCard", {}, 2, "dummy"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- loading

struct TempDir {
    TempDir()
    {
        char name[] = "/tmp/music-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using MusicLoading = SoundSession;

TEST_F(MusicLoading, UnplayableFilesFailWithOneLineNamingFileAndReason)
{
    const TempDir dir;
    const std::string text = "this is not a module\n";
    const std::vector<std::uint8_t> song = threePatternSong();
    // The header as written, then bytes of no meaning.
    std::vector<std::uint8_t> scrambled(song.begin(), song.begin() + 0xC0);
    std::mt19937 noise(11);
    for (int i = 0; i < 4000; ++i)
        scrambled.push_back(static_cast<std::uint8_t>(noise()));
    const struct {
        const char* file;
        std::function<void(const std::string&)> make;  // none: the file is missing
        const char* reason;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir.path / c.file).string();
        if (c.make)
            c.make(path);
        const SoundStart start = startSoundFromFile(path, {.fixedFps = 60});
        EXPECT_FALSE(start);
        const std::string& message = start.problem;
        EXPECT_EQ(message.rfind("cannot play " + path + ": " + c.reason, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Refusing is kept to what is plainly damaged: a song of another shape
// plays, and so does one that lost only the end of its last sample.
TEST_F(MusicLoading, SoundSongsAndLostTailsStillPlay)
{
    const std::vector<std::uint8_t> song = threePatternSong();
    const std::vector<std::uint8_t> lostTail(song.begin(), song.end() - 8);
    for (const std::vector<std::uint8_t>* module : {&song, &lostTail}) {
        const SoundStart start = startSoundFromMemory(*module, {.fixedFps = 60});
        EXPECT_TRUE(start) << start.problem;
    }
}

// The song is read from its file piece by piece, where libopenmpt seeks: it
// must sound exactly as the same bytes loaded whole. Samples larger than
// the reader's buffer are read straight to their place.
TEST_F(MusicLoading, SongFromItsFileSoundsAsTheSameBytesInMemory)
{
    itw::Module m = quickModule(3, 3);
    std::mt19937 noise(5);
    for (int length : {50000, 3, 70001}) {
        itw::Sample sample{.name = "noise", .c5Speed = 44100};
        for (int i = 0; i < length; ++i)
            sample.pcm.push_back(static_cast<std::int16_t>(noise()));
        m.samples.push_back(sample);
    }
    for (int i = 0; i < 3; ++i)
        m.instruments[static_cast<std::size_t>(i)].sample = i + 2;
    auto& pattern = m.patterns.emplace_back(64);
    for (int channel = 0; channel < 3; ++channel)
        pattern.at(channel * 7, channel) = {.note = itw::note('C', 5), .instrument = channel + 1};
    m.orders = {0};
    const std::vector<std::uint8_t> song = bytesOf(m);
    const TempDir dir;
    const std::string path = (dir.path / "noise.it").string();
    writeFile(path, song);

    auto heard = [](const SoundStart& start) {
        std::vector<float> samples;
        EXPECT_TRUE(start) << start.problem;
        setFixedStepListener(
            [](void* context, const float* block, int frames) {
                static_cast<std::vector<float>*>(context)->insert(static_cast<std::vector<float>*>(context)->end(),
                                                                  block, block + 2 * frames);
            },
            &samples);
        startPlayback();
        for (int frame = 0; frame < 60; ++frame)
            clockStep();
        setFixedStepListener(nullptr, nullptr);
        shutdownSound();
        return samples;
    };
    const std::vector<float> fromMemory = heard(startSoundFromMemory(song, {.fixedFps = 60, .recorded = true}));
    const std::vector<float> fromFile = heard(startSoundFromFile(path, {.fixedFps = 60, .recorded = true}));
    ASSERT_GT(fromMemory.size(), 80000u);
    EXPECT_GT(*std::max_element(fromMemory.begin(), fromMemory.end()), 0.1f);
    EXPECT_EQ(fromFile, fromMemory);
}

// Runs `work` in `dir` and comes back.
template <class Work>
void inDirectory(const std::filesystem::path& dir, Work work)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    work();
    std::filesystem::current_path(before);
}

bool songInstalled()
{
    return std::filesystem::exists(std::filesystem::path(QUORVALENTI_DATA_DIR) / songFileName);
}

TEST_F(MusicLoading, LooksForTheSongInTheWorkingDirectoryThenTheDataDirectory)
{
    const TempDir dir;
    inDirectory(dir.path, [] {
        if (!songInstalled()) {
            const SoundStart start = startSound({.fixedFps = 60});
            EXPECT_FALSE(start);
            EXPECT_EQ(start.problem,
                      std::string("cannot play VORNIK.IT: not in the working directory nor in ") + QUORVALENTI_DATA_DIR);
        }
        writeFile(songFileName, threePatternSong());
        EXPECT_TRUE(startSound({.fixedFps = 60}));
    });
}

// The whole program, on a terminal of its own, in a directory with the mesh
// (loaded before the song) but without the song: the loading output, then
// status 1; the reason goes to stderr.
TEST_F(MusicLoading, ProgramWithoutTheSongStopsAfterLoadingWithStatusOne)
{
    if (songInstalled())
        GTEST_SKIP() << "an installed song would be played";
    const TempDir dir;
    const std::filesystem::path mesh = std::filesystem::path(QUORVALENTI_PROGRAM).parent_path() / "vor_lek.3DS.ork";
    if (std::filesystem::exists(mesh))
        std::filesystem::copy_file(mesh, dir.path / mesh.filename());
    int controller = -1, terminal = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 50;
    ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, &size), 0);
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (chdir(dir.path.c_str()) == 0)
            execl(QUORVALENTI_PROGRAM, "quorvalenti", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    auto readAll = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        return text;
    };
    const std::string stdoutText = readAll(out[0]);
    const std::string stderrText = readAll(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(controller);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(stdoutText, "\nQuorvalenti by Hexmoira\n\nloading\n.......");
    EXPECT_NE(stderrText.find("quorvalenti: cannot play VORNIK.IT: not in the working directory"), std::string::npos)
        << stderrText;
}

// ---- outputs

struct Played {
    double songTicks;   // summed ticks
    double wallTicks;   // the wall clock over the same time, in ticks
    float smallestTick;
};

// Plays in real time for about `seconds`, a frame every 10 ms.
Played playFor(double seconds)
{
    Played played{0, 0, 1e9f};
    const auto start = steady_clock::now();
    startPlayback();
    clockStep();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const float ticks = clockStep();
        played.songTicks += ticks;
        played.smallestTick = std::min(played.smallestTick, ticks);
        played.wallTicks = std::chrono::duration<double>(steady_clock::now() - start).count() * 20;
        if (played.wallTicks >= seconds * 20)
            return played;
    }
}

using MusicOutput = SoundSession;

TEST_F(MusicOutput, WithoutASoundCardTheSongPlaysSilentlyInRealTime)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const SoundStart start = startSoundFromMemory(threePatternSong(), {});
    ASSERT_TRUE(start) << start.problem;
    const std::string& message = start.notice;
    EXPECT_EQ(message.rfind("no sound card (", 0), 0u) << message;
    EXPECT_NE(message.find("); the song plays silently"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;

    const Played played = playFor(0.3);
    EXPECT_GE(played.smallestTick, 0.0f);
    // Never ahead of the wall clock; behind it by no more than a late wake-up.
    EXPECT_LE(played.songTicks, played.wallTicks + 0.05);
    EXPECT_GE(played.songTicks, played.wallTicks - 2.0);
}

TEST_F(MusicOutput, SilentSessionsLeaveTheSoundCardAlone)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a card that would open
    const SoundStart start = startSoundFromMemory(threePatternSong(), {.silent = true});
    ASSERT_TRUE(start);
    EXPECT_EQ(start.notice, "");
    EXPECT_FALSE(sdlAudioRunning());
    const Played played = playFor(0.2);
    EXPECT_GE(played.songTicks, played.wallTicks - 2.0);
}

TEST_F(MusicOutput, SoundCardSessionsKeepTimeWithTheCard)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's own device without sound
    const SoundStart start = startSoundFromMemory(threePatternSong(), {});
    ASSERT_TRUE(start);
    EXPECT_EQ(start.notice, "");
    EXPECT_TRUE(sdlAudioRunning());
    const Played played = playFor(0.3);
    EXPECT_GE(played.smallestTick, 0.0f);
    // The card holds a block besides the one being made: the song lags the
    // wall clock by about that, 23 ms (0.46 ticks), plus wake-up jitter.
    EXPECT_LE(played.songTicks, played.wallTicks + 0.05);
    EXPECT_GE(played.songTicks, played.wallTicks - 3.0);
    shutdownSound();
    EXPECT_FALSE(sdlAudioRunning());
}

TEST_F(MusicOutput, ShutdownIsSafeAtAnyTimeAndMoreThanOnce)
{
    shutdownSound();
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.silent = true}));
    shutdownSound();
    shutdownSound();
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.silent = true}));
    startPlayback();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    clockStep();
    shutdownSound();
    shutdownSound();
}

}  // namespace

#include "platform/sound/song_player.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "core/song_position.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/song_clock.h"
#include "sound_session.h"

namespace {

using std::chrono::steady_clock;

using MusicLoading = SoundSession;

// Runs `work` in `dir` and comes back.
template <class Work>
void inDirectory(const std::filesystem::path& dir, Work work)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    work();
    std::filesystem::current_path(before);
}

TEST_F(MusicLoading, LooksForTheSongInTheWorkingDirectoryThenTheDataDirectory)
{
    const TempDir dir;
    inDirectory(dir.path, [] {
        const SoundStart start = startSound({.fixedFps = 60});
        EXPECT_FALSE(start);
        EXPECT_EQ(start.problem,
                  std::string("cannot play VORNIK.IT: not in the working directory nor in ") + QUORVALENTI_DATA_DIR);
        writeFile(songFileName, threePatternSong());
        EXPECT_TRUE(startSound({.fixedFps = 60}));
    });
}

// The whole program, on a terminal of its own, in a directory with the mesh
// but without the song: status 1 before anything is loaded; the reason,
// naming every place looked in, goes to stderr.
TEST_F(MusicLoading, ProgramWithoutTheSongStopsBeforeLoadingWithStatusOne)
{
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
    EXPECT_EQ(stdoutText, "");
    EXPECT_EQ(stderrText, "quorvalenti: cannot find VORNIK.IT: looked in the working directory (" +
                              std::filesystem::canonical(dir.path).string() + ") and " QUORVALENTI_DATA_DIR "\n");
}

// ---- outputs

using MusicOutput = SoundSession;

// The song clock's pace, on a clock the test sets: a card that renders a
// block when the one before it begins to be heard, as the silent output
// does, stamped with the time it was due; frames every 10 ms. Each frame's
// ticks are the time set, to float rounding; a card late by 200 ms holds
// the song at the end of what it rendered, and its late blocks, stamped as
// due, bring the song back to the time.
namespace pacedCard {
AudioRenderFn render = nullptr;
steady_clock::time_point present;
bool open(AudioRenderFn renderBlock, std::string&)
{
    render = renderBlock;
    return true;
}
void nothing() {}
steady_clock::time_point now()
{
    return present;
}
const AudioOutput output = {open, nothing, nothing, nothing, nullptr};
std::array<float, 2 * audioBlockFrames> samples;
}  // namespace pacedCard

TEST_F(MusicOutput, TheClockKeepsTheTimeItIsGivenAndWaitsForALateCard)
{
    pacedCard::present = steady_clock::time_point(std::chrono::hours(1));
    const steady_clock::time_point start = pacedCard::present;
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.cardOutput = &pacedCard::output, .now = pacedCard::now}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    std::int64_t block = 0;
    const auto due = [start](std::int64_t n) {
        return start + std::chrono::microseconds(std::max<std::int64_t>(n - 1, 0) * audioBlockFrames * 1000000 /
                                                 audioSampleRate);
    };
    const auto renderDue = [&] {
        for (; due(block) <= pacedCard::present; ++block) {
            const std::int64_t heard = std::max<std::int64_t>(block - 1, 0) * audioBlockFrames;
            pacedCard::render({pacedCard::samples.data(), audioBlockFrames, due(block),
                               static_cast<int>(block * audioBlockFrames - heard)});
        }
    };
    renderDue();
    double song = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        pacedCard::present += std::chrono::milliseconds(10);
        renderDue();
        const float ticks = clockStep();
        EXPECT_NEAR(ticks, 0.2f, 1e-4f) << "frame " << frame;
        song += ticks;
    }
    // 200 ms without a block: the song stops where the rendered audio ends.
    const std::int64_t rendered = block * audioBlockFrames;
    for (int frame = 0; frame < 20; ++frame) {
        pacedCard::present += std::chrono::milliseconds(10);
        song += clockStep();
    }
    EXPECT_NEAR(song / 20, static_cast<double>(rendered) / audioSampleRate, 1e-3);
    pacedCard::present += std::chrono::milliseconds(10);
    renderDue();
    song += clockStep();
    EXPECT_NEAR(song / 20, 1.21, 1e-3);
}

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

// On a real output the song never runs ahead of the wall clock, and plays:
// how far behind it a loaded machine leaves it is no fault of ours, so only
// half the time is asked for (the pace itself is checked on a set clock).
void expectRealTime(const Played& played)
{
    EXPECT_GE(played.smallestTick, 0.0f);
    EXPECT_LE(played.songTicks, played.wallTicks + 0.05);
    EXPECT_GE(played.songTicks, played.wallTicks / 2);
}

TEST_F(MusicOutput, WithoutASoundCardTheSongPlaysSilentlyInRealTime)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const SoundStart start = startSoundFromMemory(threePatternSong(), {});
    ASSERT_TRUE(start) << start.problem;
    const std::string& message = start.notice;
    EXPECT_EQ(message.rfind("no sound card (", 0), 0u) << message;
    EXPECT_NE(message.find("); the song plays silently"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    expectRealTime(playFor(0.3));
}

TEST_F(MusicOutput, SilentSessionsLeaveTheSoundCardAlone)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a card that would open
    const SoundStart start = startSoundFromMemory(threePatternSong(), {.silent = true});
    ASSERT_TRUE(start);
    EXPECT_EQ(start.notice, "");
    EXPECT_FALSE(sdlAudioRunning());
    expectRealTime(playFor(0.2));
}

// The card's session keeps time with it; shut down, the card is closed and
// the clock back at the start, even when shut down twice; and the next
// session plays from the song's start.
TEST_F(MusicOutput, SoundCardSessionsKeepTimeWithTheCardAndEndForTheNextOne)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's own device without sound
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        const SoundStart start = startSoundFromMemory(threePatternSong(), {});
        ASSERT_TRUE(start);
        EXPECT_EQ(start.notice, "");
        EXPECT_TRUE(sdlAudioRunning());
        expectRealTime(playFor(0.3));
        shutdownSound();
        shutdownSound();
        EXPECT_FALSE(sdlAudioRunning());
        EXPECT_EQ(songOrder, 0);
        EXPECT_EQ(songRow, 0);
    }
}

// Shut down at any point, even before anything started, the next session
// is a fresh one: its first step is 0 and it advances by its own steps.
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
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = 20}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    EXPECT_EQ(clockStep(), 1.0f);
}

}  // namespace

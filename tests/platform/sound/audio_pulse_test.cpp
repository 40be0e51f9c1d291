// The sound card through a sound server that stops answering, or never
// does: the song goes on, and nothing waits on the server for long.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/sound/song_clock.h"
#include "sound_servers.h"
#include "sound_session.h"

namespace {

using std::chrono::steady_clock;

// The song's ticks summed over about `seconds` of real time, a frame every
// 10 ms, and the wall clock's over the same time (20 ticks a second).
struct Played {
    double songTicks = 0;
    double wallTicks = 0;
};

Played playFor(double seconds)
{
    Played played;
    const auto start = steady_clock::now();
    while (played.wallTicks < seconds * 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        played.songTicks += clockStep();
        played.wallTicks = std::chrono::duration<double>(steady_clock::now() - start).count() * 20;
    }
    return played;
}

// Ends the session, which must never wait on the server: should it, the
// alarm ends the test program instead of leaving it hanging.
void shutdownWithoutWaiting()
{
    alarm(10);
    shutdownSound();
    alarm(0);
}

// The server the card's output finds: PULSE_SERVER, or the user's socket
// under XDG_RUNTIME_DIR; both are put back afterwards.
class MusicServer : public SoundSession {
protected:
    void SetUp() override
    {
        for (const char* name : {"PULSE_SERVER", "XDG_RUNTIME_DIR"})
            if (const char* value = std::getenv(name))
                saved.emplace_back(name, value);
        unsetenv("PULSE_SERVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    void TearDown() override
    {
        SoundSession::TearDown();
        unsetenv("PULSE_SERVER");
        unsetenv("XDG_RUNTIME_DIR");
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
    }

    // A session on `server`, named in PULSE_SERVER, playing through it.
    static void playOn(const PrivateSoundServer& server)
    {
        ASSERT_TRUE(server.ready()) << server.problem();
        setenv("PULSE_SERVER", server.address().c_str(), 1);
        const SoundStart start = startSoundFromMemory(threePatternSong(), {});
        ASSERT_TRUE(start) << start.problem;
        ASSERT_EQ(start.notice, "");
        EXPECT_EQ(server.playbackStreams(), 1);
        startPlayback();
    }

    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(MusicServer, AServerThatNeverAnswersIsLeftAloneWithOneLineNamingIt)
{
    PrivateSoundServer frozen;
    ASSERT_TRUE(frozen.ready()) << frozen.problem();
    frozen.freeze();
    MuteSocket named;
    char runtime[] = "/tmp/runtime-XXXXXX";
    ASSERT_TRUE(mkdtemp(runtime));
    std::filesystem::create_directory(std::string(runtime) + "/pulse");
    MuteSocket usersOwn(std::string(runtime) + "/pulse/native");
    ASSERT_TRUE(named.ready() && usersOwn.ready());

    const struct {
        const char* what;
        std::string address;
        bool byName;  // at PULSE_SERVER, else the user's own socket
    } cases[] = {
        {"a socket that never answers, named", named.address(), true},
        {"a socket that never answers, the user's own", usersOwn.address(), false},
        {"a frozen server", frozen.address(), true},
    };
    for (const auto& server : cases) {
        SCOPED_TRACE(server.what);
        unsetenv("PULSE_SERVER");
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        if (server.byName)
            setenv("PULSE_SERVER", server.address.c_str(), 1);
        const SoundStart start = startSoundFromMemory(threePatternSong(), {});
        ASSERT_TRUE(start) << start.problem;
        // Neither SDL's way to the server nor ALSA's is tried: they would
        // wait on it as long again.
        EXPECT_EQ(start.notice, "no sound card (the sound server " + server.address +
                                    " did not answer within 2 s); the song plays silently");
        EXPECT_FALSE(sdlAudioRunning());
        startPlayback();
        EXPECT_GT(playFor(0.2).songTicks, 0.0);
        shutdownSound();
    }
    frozen.thaw();
    std::filesystem::remove_all(runtime);
}

TEST_F(MusicServer, ANamedServerThatFailsIsNamedFirst)
{
    const std::string address = "unix:/nonexistent/pulse/native";
    setenv("PULSE_SERVER", address.c_str(), 1);
    const SoundStart start = startSoundFromMemory(threePatternSong(), {});
    ASSERT_TRUE(start) << start.problem;
    const std::string prefix = "no sound card (the sound server " + address + " refused us (";
    EXPECT_EQ(start.notice.rfind(prefix, 0), 0u) << start.notice;
    EXPECT_NE(start.notice.find("; then SDL: "), std::string::npos) << start.notice;
}

TEST_F(MusicServer, AFrozenServerHoldsNeitherTheSongNorItsEnd)
{
    PrivateSoundServer server;
    ASSERT_NO_FATAL_FAILURE(playOn(server));
    playFor(0.3);

    // The song stands still at most while the server might only be slow
    // (half a second), then goes on in real time.
    server.freeze();
    const Played frozen = playFor(2.0);
    EXPECT_GE(frozen.songTicks, frozen.wallTicks - 20.0);

    // Back, it plays the song again, still in time.
    server.thaw();
    const Played thawed = playFor(1.0);
    EXPECT_GE(thawed.songTicks, thawed.wallTicks - 5.0);
    EXPECT_LE(thawed.songTicks, thawed.wallTicks + 5.0);
    EXPECT_EQ(server.playbackStreams(), 1);

    // Ending the session while the server is frozen.
    playFor(0.2);
    server.freeze();
    playFor(0.2);
    shutdownWithoutWaiting();
    server.thaw();
}

// With no server named, the output finds the user's own where the session
// keeps it (XDG_RUNTIME_DIR/pulse/native) and plays through it; the song
// clock runs behind the wall clock by at least the latency the server
// itself reports for the stream (the sound is heard that much later): an
// output that counted none would run about even with the wall clock.
TEST_F(MusicServer, TheUsersOwnServerIsFoundAndItsLatencyCounted)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << server.problem();
    char runtime[] = "/tmp/runtime-XXXXXX";
    ASSERT_TRUE(mkdtemp(runtime));
    std::filesystem::create_directory(std::string(runtime) + "/pulse");
    std::filesystem::create_symlink(server.address().substr(std::string("unix:").size()),
                                    std::string(runtime) + "/pulse/native");
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    const SoundStart start = startSoundFromMemory(threePatternSong(), {});
    ASSERT_TRUE(start) << start.problem;
    EXPECT_EQ(start.notice, "");
    EXPECT_EQ(server.playbackStreams(), 1);
    startPlayback();
    clockStep();
    const Played played = playFor(1.5);
    const double behind = (played.wallTicks - played.songTicks) / 20;
    const double reported = server.streamLatencySeconds();
    ASSERT_GT(reported, 0.0);
    EXPECT_GE(behind, reported - 0.03) << "the server reports " << reported << " s";
    shutdownSound();
    std::filesystem::remove_all(runtime);
}

// A server that goes away mid-show (it crashed, or was restarted): the song
// goes on silently in real time, and its end waits on nothing.
TEST_F(MusicServer, AServerLostMidShowLeavesTheSongPlaying)
{
    PrivateSoundServer server;
    ASSERT_NO_FATAL_FAILURE(playOn(server));
    playFor(0.3);
    server.end();
    const Played lost = playFor(1.0);
    EXPECT_LE(lost.songTicks, lost.wallTicks + 0.05);
    EXPECT_GE(lost.songTicks, lost.wallTicks / 2);
    shutdownWithoutWaiting();
}

}  // namespace

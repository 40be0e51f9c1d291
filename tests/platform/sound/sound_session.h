// What the sound tests share: a session that always ends, a small song, and
// a directory of their own for song files.
#pragma once

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/sound/song_player.h"
#include "test_modules.h"

// Whether SDL's audio is running in this process, asked of the SDL that the
// card's output loads at run time: the test links no SDL of its own.
inline bool sdlAudioRunning()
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
inline std::vector<std::uint8_t> threePatternSong()
{
    itw::Module m = quickModule(1, 1);
    for (int rows : {32, 40, 33})
        m.patterns.emplace_back(rows).at(0, 0) = {.note = itw::note('C', 5), .instrument = 1};
    m.orders = {0, 1, itw::orderSkip, 0, 2};
    return bytesOf(m);
}

struct TempDir {
    TempDir()
    {
        char name[] = "/tmp/music-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

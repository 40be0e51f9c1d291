// What the sound tests share: a session that always ends, a small song, and
// a directory of their own for song files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/sound/song_player.h"
#include "test_modules.h"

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

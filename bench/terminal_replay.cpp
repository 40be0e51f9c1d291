// Replays what the show wrote to its terminal into an emulated one, frame by
// frame, and prints for every frame when it arrived, how many bytes it took
// and how many cells look different afterwards: the figures behind "bytes
// per changed cell".
//
// Input: the recording terminal_figures.py makes, a list of chunks, each a
// little-endian double (seconds on the monotonic clock), a little-endian
// 32-bit length and that many bytes. A frame ends with the end of its
// synchronized update; the bytes before it (loading text, take-over) go with
// the first frame.
//
// Output, one line per frame: seconds bytes changedCells
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

namespace {

constexpr int columns = 80;
constexpr int rows = 50;
constexpr std::string_view frameEnd = "\x1b[?2026l";

using Looks = std::vector<VtermScreen::Look>;

Looks screenLooks(const VtermScreen& screen)
{
    Looks looks;
    looks.reserve(columns * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            looks.push_back(screen.look(x, y));
    return looks;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: terminal_replay RECORDING\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    VtermScreen screen(columns, rows);
    Looks before = screenLooks(screen);
    std::string pending;
    for (;;) {
        double seconds = 0;
        std::uint32_t length = 0;
        if (!file.read(reinterpret_cast<char*>(&seconds), sizeof seconds) ||
            !file.read(reinterpret_cast<char*>(&length), sizeof length))
            break;
        std::string chunk(length, '\0');
        if (!file.read(chunk.data(), length))
            break;
        pending += chunk;
        for (std::size_t end = pending.find(frameEnd); end != std::string::npos; end = pending.find(frameEnd)) {
            const std::size_t size = end + frameEnd.size();
            screen.feed(std::string_view(pending).substr(0, size));
            const Looks after = screenLooks(screen);
            int changed = 0;
            for (std::size_t i = 0; i < after.size(); ++i)
                changed += !(after[i] == before[i]);
            before = after;
            std::printf("%.6f %zu %d\n", seconds, size, changed);
            pending.erase(0, size);
        }
    }
    return 0;
}

// Writes the show's song. Usage: songgen OUTPUT
#include <cstdio>
#include <exception>

#include "song.h"

// Composes the song and turns it into bytes before opening the output, so an exception while
// composing leaves an existing file untouched. Exits with 2 for wrong arguments, 1 for a failure
// and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: songgen OUTPUT\n");
        return 2;
    }
    try {
        const std::vector<std::uint8_t> bytes = itw::writeIt(composeSong());
        std::FILE* out = std::fopen(argv[1], "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "songgen: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "songgen: %s\n", error.what());
        return 1;
    }
    return 0;
}

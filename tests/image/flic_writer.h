// Writes FLI/FLC files for the tests: a header, frames of chunks, and
// encoders of the chunk types from whole pictures, as the published format
// lays them out.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/flic_format.h"

namespace flic_test {

using Bytes = std::vector<std::uint8_t>;
using Picture = std::vector<std::uint8_t>;  // width * height palette indices

using namespace flic;

// Appends the low 16 bits, low byte first. A negative value comes out in two's complement, -3 as
// FD FF, which deltaFlcChunk needs for its skip words.
inline void putWord(Bytes& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void putLong(Bytes& out, std::uint32_t value)
{
    putWord(out, static_cast<int>(value & 0xFFFF));
    putWord(out, static_cast<int>(value >> 16));
}

// Overwrites four bytes already in out, for sizes known only once the content behind them is
// written. at + 4 must not exceed out.size().
inline void patchLong(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
}

// data is the payload alone: frame() puts the 6 bytes of size and type in front and pads the end.
struct Chunk {
    Chunk(int chunkType, Bytes chunkData) : type(chunkType), data(std::move(chunkData)) {}

    int type;
    Bytes data;
};

// The buffer starts as a 128-byte header, frame() and rawFrame() append to it, and finish() fills
// in the file size and frame count.
class FlicWriter {
public:
    FlicWriter(int width, int height, std::uint16_t type = flcType) : bytes_(128, 0)
    {
        patchWord(4, type);
        patchWord(8, width);
        patchWord(10, height);
        patchWord(12, 8);  // colour depth
        patchWord(16, 5);  // speed
        patchLong(bytes_, 80, 128);  // first frame, for readers that look
    }

    // A frame of the given chunks; each chunk is padded to an even size.
    void frame(const std::vector<Chunk>& chunks, std::uint16_t magic = frameMagic)
    {
        // Kept as an index because appending may move the buffer; the size is patched in below.
        const std::size_t start = bytes_.size();
        putLong(bytes_, 0);
        putWord(bytes_, magic);
        putWord(bytes_, static_cast<int>(chunks.size()));
        bytes_.insert(bytes_.end(), 8, 0);
        for (const Chunk& chunk : chunks) {
            const std::size_t chunkStart = bytes_.size();
            putLong(bytes_, 0);
            putWord(bytes_, chunk.type);
            bytes_.insert(bytes_.end(), chunk.data.begin(), chunk.data.end());
            // Tests the whole buffer, which matches the chunk's own parity while the chunk starts
            // at an even offset. With 3 data bytes a chunk of 9 grows to 10, and the patched size
            // says 10.
            if (bytes_.size() % 2 != 0)
                bytes_.push_back(0);
            patchLong(bytes_, chunkStart, static_cast<std::uint32_t>(bytes_.size() - chunkStart));
        }
        patchLong(bytes_, start, static_cast<std::uint32_t>(bytes_.size() - start));
        ++frames_;
    }

    // Raw bytes as a frame, for frames that are broken on purpose.
    void rawFrame(const Bytes& frame)
    {
        bytes_.insert(bytes_.end(), frame.begin(), frame.end());
        ++frames_;
    }

    // The file, with the frame count given (by default, the frames written).
    Bytes finish(int frameCount = -1)
    {
        // A given 0 is written as 0; only a negative count selects frames_. The result is a copy,
        // so frames may still follow and finish() run again.
        patchWord(6, frameCount < 0 ? frames_ : frameCount);
        patchLong(bytes_, 0, static_cast<std::uint32_t>(bytes_.size()));
        return bytes_;
    }

private:
    void patchWord(std::size_t at, int value)
    {
        bytes_[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
    }

    Bytes bytes_;
    int frames_ = 0;
};

// One palette packet from colour `first` on; components as given.
inline Chunk colourChunk(int type, int first, const std::vector<std::array<std::uint8_t, 3>>& colours)
{
    Chunk chunk{type, {}};
    putWord(chunk.data, 1);
    chunk.data.push_back(static_cast<std::uint8_t>(first));
    // One byte cannot hold 256, so 0 stands for a full palette; an empty list would read the same.
    chunk.data.push_back(static_cast<std::uint8_t>(colours.size() == 256 ? 0 : colours.size()));
    for (const auto& colour : colours)
        chunk.data.insert(chunk.data.end(), colour.begin(), colour.end());
    return chunk;
}

// BYTE_RUN: every line on its own, runs of 2 or more repeated, the rest
// copied; the packet count of each line is written.
inline Chunk byteRunChunk(const Picture& picture, int width, int height)
{
    Chunk chunk{byteRun, {}};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = &picture[static_cast<std::size_t>(y) * width];
        Bytes packets;
        int count = 0;
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 127 && line[x + run] == line[x])
                ++run;
            if (run >= 2) {
                packets.push_back(static_cast<std::uint8_t>(run));
                packets.push_back(line[x]);
                x += run;
            } else {
                int literal = 1;
                // Stops before a pixel equal to its right neighbour, so that the pair becomes a
                // run. The line's last pixel has no neighbour and is taken in.
                while (x + literal < width && literal < 128 &&
                       !(x + literal + 1 < width && line[x + literal] == line[x + literal + 1]))
                    ++literal;
                packets.push_back(static_cast<std::uint8_t>(-literal));
                packets.insert(packets.end(), line + x, line + x + literal);
                x += literal;
            }
            ++count;
        }
        chunk.data.push_back(static_cast<std::uint8_t>(count));
        chunk.data.insert(chunk.data.end(), packets.begin(), packets.end());
    }
    return chunk;
}

// DELTA_FLI: from the first changed line to the last, per line packets of a
// column skip and the changed bytes (copied, or repeated when all equal).
inline Chunk deltaFliChunk(const Picture& before, const Picture& after, int width, int height)
{
    Chunk chunk{deltaFli, {}};
    int first = height;
    int last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (before[y * width + x] != after[y * width + x]) {
                first = std::min(first, y);
                last = y;
            }
    // Equal pictures leave first at height, and the line count would be -height; with these values
    // it is 0 and no line follows.
    if (last < 0) {
        first = 0;
        last = -1;
    }
    putWord(chunk.data, first);
    putWord(chunk.data, last - first + 1);
    for (int y = first; y <= last; ++y) {
        Bytes packets;
        int count = 0;
        int x = 0;
        int written = 0;
        while (x < width) {
            if (before[y * width + x] == after[y * width + x]) {
                ++x;
                continue;
            }
            int length = 0;
            // A packet holds at most 127 changed bytes; the rest of a longer stretch follows in
            // another packet with a skip of 0.
            while (x + length < width && length < 127 &&
                   before[y * width + x + length] != after[y * width + x + length])
                ++length;
            int skip = x - written;
            // A skip is one byte, so wider gaps are bridged by packets that copy nothing: 600
            // columns become 255 0, 255 0 and a skip of 90.
            while (skip > 255) {
                packets.insert(packets.end(), {255, 0});
                ++count;
                skip -= 255;
            }
            packets.push_back(static_cast<std::uint8_t>(skip));
            const std::uint8_t* changed = &after[y * width + x];
            // The signs are the reverse of byteRunChunk's: negative repeats, positive copies. A
            // single byte goes out as a copy.
            if (std::all_of(changed, changed + length, [&](std::uint8_t b) { return b == changed[0]; }) &&
                length > 1) {
                packets.push_back(static_cast<std::uint8_t>(-length));
                packets.push_back(changed[0]);
            } else {
                packets.push_back(static_cast<std::uint8_t>(length));
                packets.insert(packets.end(), changed, changed + length);
            }
            ++count;
            x += length;
            written = x;
        }
        // 0 for an unchanged line between first and last, which needs its count byte to keep later
        // lines in step.
        chunk.data.push_back(static_cast<std::uint8_t>(count));
        chunk.data.insert(chunk.data.end(), packets.begin(), packets.end());
    }
    return chunk;
}

// DELTA_FLC for an even width: unchanged lines skipped with a skip word,
// changed lines as packets of word pairs (copied, or repeated when equal).
inline Chunk deltaFlcChunk(const Picture& before, const Picture& after, int width, int height)
{
    Chunk chunk{deltaFlc, {}};
    Bytes lines;
    int coded = 0;
    int skipped = 0;
    for (int y = 0; y < height; ++y) {
        // The pixel pair at x. With an odd width the last pair would reach into the next line.
        const auto word = [&](const Picture& p, int x) {
            return std::array<std::uint8_t, 2>{p[y * width + x], p[y * width + x + 1]};
        };
        bool changed = false;
        for (int x = 0; x < width; ++x)
            changed = changed || before[y * width + x] != after[y * width + x];
        if (!changed) {
            ++skipped;
            continue;
        }
        // Written only ahead of a changed line, so unchanged lines at the bottom leave no trace.
        // Two skipped lines give FE FF, whose set top bits tell it from a packet count.
        if (skipped > 0)
            putWord(lines, -skipped);
        skipped = 0;
        Bytes packets;
        int count = 0;
        int x = 0;
        int written = 0;
        while (x < width) {
            if (word(before, x) == word(after, x)) {
                x += 2;
                continue;
            }
            int length = 0;
            while (x + 2 * length < width && length < 127 &&
                   word(before, x + 2 * length) != word(after, x + 2 * length))
                ++length;
            int skip = x - written;
            // 254 rather than 255 keeps the remaining skip even, on a word boundary: 600 columns
            // become 254 0, 254 0 and 92.
            while (skip > 254) {
                packets.insert(packets.end(), {254, 0});
                ++count;
                skip -= 254;
            }
            packets.push_back(static_cast<std::uint8_t>(skip));
            bool same = length > 1;
            for (int i = 1; i < length; ++i)
                same = same && word(after, x + 2 * i) == word(after, x);
            if (same) {
                packets.push_back(static_cast<std::uint8_t>(-length));
                packets.insert(packets.end(), {after[y * width + x], after[y * width + x + 1]});
            } else {
                packets.push_back(static_cast<std::uint8_t>(length));
                packets.insert(packets.end(), &after[y * width + x], &after[y * width + x + 2 * length]);
            }
            ++count;
            x += 2 * length;
            written = x;
        }
        putWord(lines, count);
        lines.insert(lines.end(), packets.begin(), packets.end());
        ++coded;
    }
    // Counts the changed lines only, not the skip words, and is known only now, hence the separate
    // buffer. Equal pictures give just this word, 0.
    putWord(chunk.data, coded);
    chunk.data.insert(chunk.data.end(), lines.begin(), lines.end());
    return chunk;
}

}  // namespace flic_test

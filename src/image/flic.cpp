#include "image/flic.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "image/flic_format.h"

namespace {

using namespace flic;

std::uint32_t readLong(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t readWord(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Reads a chunk's data front to back. The file's sizes and counts are not
// trusted: a read past the end of the data fails, and once one has failed
// the chunk is abandoned, so nothing is written from bytes that are not
// there.
class ChunkReader {
public:
    explicit ChunkReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }

    bool has(std::size_t count)
    {
        if (bytes_.size() - position_ < count)
            ok_ = false;
        return ok_;
    }

    int byte() { return has(1) ? bytes_[position_++] : 0; }
    int signedByte() { return static_cast<std::int8_t>(byte()); }

    int signedWord()
    {
        if (!has(2))
            return 0;
        const int word = static_cast<std::int16_t>(readWord(bytes_, position_));
        position_ += 2;
        return word;
    }

    // The next `count` bytes, or an empty span (and failure) if the data
    // ends first.
    std::span<const std::uint8_t> take(std::size_t count)
    {
        if (!has(count))
            return {};
        const auto taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Canvas positions run on across line ends as in the format, and may point
// anywhere after a hostile skip; only the part that falls inside the canvas
// is written.
class CanvasWriter {
public:
    explicit CanvasWriter(std::vector<std::uint8_t>& canvas) : canvas_(canvas) {}

    void fill(std::int64_t at, std::int64_t count, std::uint8_t value)
    {
        const std::int64_t first = std::max<std::int64_t>(at, 0);
        const std::int64_t end = std::min<std::int64_t>(at + count, size());
        if (first < end)
            std::fill(canvas_.begin() + first, canvas_.begin() + end, value);
    }

    void copy(std::int64_t at, std::span<const std::uint8_t> bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            put(at + static_cast<std::int64_t>(i), bytes[i]);
    }

    void put(std::int64_t at, std::uint8_t value)
    {
        if (at >= 0 && at < size())
            canvas_[at] = value;
    }

private:
    std::int64_t size() const { return static_cast<std::int64_t>(canvas_.size()); }

    std::vector<std::uint8_t>& canvas_;
};

// COLOR_256 and COLOR_64: packets of a colour skip and a colour count (0
// standing for 256). COLOR_256 components are 0-255 and are brought down to
// the 0-63 of COLOR_64, so the palette always holds 0-63.
void decodeColours(ChunkReader in, std::vector<std::uint8_t>& palette, int& paletteChanged, int shift)
{
    const int packets = in.signedWord();
    int index = 0;
    for (int packet = 0; packet < packets && in.ok(); ++packet) {
        index += in.byte();
        const int count = in.byte();
        if (!in.ok())
            return;
        paletteChanged = 1;
        const int colours = count == 0 ? 256 : count;
        for (int i = 0; i < colours; ++i, ++index) {
            const auto rgb = in.take(3);
            if (!in.ok())
                return;
            if (index < 256) {
                for (int c = 0; c < 3; ++c)
                    palette[3 * index + c] = static_cast<std::uint8_t>(rgb[c] >> shift);
            }
        }
    }
}

// DELTA_FLI: a first line, a line count, then for each line packets of a
// column skip and a signed size: copy that many bytes, or repeat the next
// byte -size times.
void decodeDeltaFli(ChunkReader in, CanvasWriter out, int width)
{
    const std::int64_t firstLine = in.signedWord();
    const int lines = in.signedWord();
    for (int line = 0; line < lines && in.ok(); ++line) {
        std::int64_t at = (firstLine + line) * width;
        const int packets = in.byte();
        for (int packet = 0; packet < packets && in.ok(); ++packet) {
            at += in.byte();
            const int size = in.signedByte();
            if (size >= 0) {
                const auto bytes = in.take(static_cast<std::size_t>(size));
                out.copy(at, bytes);
                at += size;
            } else {
                const int value = in.byte();
                if (in.ok())
                    out.fill(at, -size, static_cast<std::uint8_t>(value));
                at -= size;
            }
        }
    }
}

// DELTA_FLC: per decoded line a word. From 0 up it is the line's packet
// count (column skip, signed size in words: copy, or repeat the next word);
// with the top bits 11 it skips lines; with the top bits 10 its low byte is
// the last pixel of the line, and the line's packet count follows.
void decodeDeltaFlc(ChunkReader in, CanvasWriter out, int width)
{
    int linesLeft = in.signedWord();
    std::int64_t line = 0;
    while (linesLeft > 0 && in.ok()) {
        const int word = in.signedWord();
        if (!in.ok())
            return;
        if (word < -16384) {
            out.put(line * width + width - 1, static_cast<std::uint8_t>(word & 0xFF));
            continue;
        }
        if (word < 0) {
            line -= word;
            continue;
        }
        std::int64_t at = line * width;
        for (int packet = 0; packet < word && in.ok(); ++packet) {
            at += in.byte();
            const int size = in.signedByte();
            if (size >= 0) {
                const auto words = in.take(2 * static_cast<std::size_t>(size));
                out.copy(at, words);
                at += 2 * size;
            } else {
                const auto pair = in.take(2);
                if (!in.ok())
                    return;
                for (int i = 0; i < -size; ++i, at += 2) {
                    out.put(at, pair[0]);
                    out.put(at + 1, pair[1]);
                }
            }
        }
        ++line;
        --linesLeft;
    }
}

// BYTE_RUN: per line a packet count, then signed sizes: repeat the next
// byte that many times (the byte is there even for 0), or copy -size bytes.
// The packet counts are followed as written and the write position runs on
// from line to line, which lands every line at its start when each fills
// exactly one line.
void decodeByteRun(ChunkReader in, CanvasWriter out, int height)
{
    std::int64_t at = 0;
    for (int line = 0; line < height && in.ok(); ++line) {
        const int packets = in.byte();
        for (int packet = 0; packet < packets && in.ok(); ++packet) {
            const int size = in.signedByte();
            if (size >= 0) {
                const int value = in.byte();
                if (in.ok())
                    out.fill(at, size, static_cast<std::uint8_t>(value));
                at += size;
            } else {
                const auto bytes = in.take(static_cast<std::size_t>(-size));
                out.copy(at, bytes);
                at -= size;
            }
        }
    }
}

}  // namespace

FlicAnimation::FlicAnimation(const char* path, long offset)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file || offset < 0 || std::fseek(file.get(), offset, SEEK_SET) != 0)
        return;
    std::uint8_t header[fileHeaderSize];
    if (std::fread(header, 1, fileHeaderSize, file.get()) != fileHeaderSize)
        return;
    setUp(header);
    if (width == 0)
        return;
    // Only as much as the file holds, however large the header says the
    // animation is.
    const std::uint32_t size = readLong(header, 0);
    const std::size_t wanted = size > fileHeaderSize ? size - fileHeaderSize : 0;
    std::uint8_t block[65536];
    while (fileData.size() < wanted) {
        const std::size_t count =
            std::fread(block, 1, std::min(sizeof block, wanted - fileData.size()), file.get());
        if (count == 0)
            break;
        fileData.insert(fileData.end(), block, block + count);
    }
}

FlicAnimation::FlicAnimation(std::span<const std::uint8_t> animation)
{
    if (animation.size() < fileHeaderSize)
        return;
    setUp(animation.first(fileHeaderSize));
    if (width == 0)
        return;
    const std::uint32_t size = readLong(animation, 0);
    const std::size_t wanted = size > fileHeaderSize ? size - fileHeaderSize : 0;
    const auto rest = animation.subspan(fileHeaderSize);
    const auto kept = rest.first(std::min(wanted, rest.size()));
    fileData.assign(kept.begin(), kept.end());
}

// Only the frame count, width and height are taken from the header; the
// first frame is always right after it, whatever the FLC offsets say.
void FlicAnimation::setUp(std::span<const std::uint8_t> header)
{
    const int frames = static_cast<std::int16_t>(readWord(header, 6));
    const int columns = static_cast<std::int16_t>(readWord(header, 8));
    const int rows = static_cast<std::int16_t>(readWord(header, 10));
    if (frames < 1 || columns < 1 || rows < 1)
        return;
    frameCount = frames;
    width = columns;
    height = rows;
    canvas.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    palette.assign(768, 0);
}

void FlicAnimation::advanceFrame()
{
    if (frameCount == 0)
        return;
    framePos = decodeFrame();
    ++frameIndex;
    if (frameIndex == frameCount) {
        frameIndex = 0;
        framePos = firstFrame;
        looped = 1;
    }
}

std::size_t FlicAnimation::decodeFrame()
{
    const std::span<const std::uint8_t> data(fileData);
    if (framePos > data.size() || data.size() - framePos < frameHeaderSize)
        return std::max(framePos, data.size());
    const std::uint32_t size = readLong(data, framePos);
    // A frame that claims no bytes, or more than there are, is not decoded.
    if (size == 0 || size > data.size() - framePos)
        return std::min<std::size_t>(framePos + size, data.size());
    const std::size_t next = framePos + size;

    // Frames without the magic (an FLC prefix block, say) are stepped over
    // and still count as frames.
    if (readWord(data, framePos + 4) != frameMagic)
        return next;
    const int chunks = static_cast<std::int16_t>(readWord(data, framePos + 6));
    std::size_t chunk = framePos + frameHeaderSize;
    for (int i = 0; i < chunks; ++i) {
        const std::optional<std::size_t> following = decodeChunk(chunk);
        if (!following)
            break;
        chunk = *following;
    }
    return next;
}

// Returns where the next chunk begins, or nothing when this chunk is too
// broken to go on: no room for its header, a size of 0, or a size that runs
// past the data.
std::optional<std::size_t> FlicAnimation::decodeChunk(std::size_t position)
{
    const std::span<const std::uint8_t> data(fileData);
    if (position > data.size() || data.size() - position < chunkHeaderSize)
        return std::nullopt;
    const std::uint32_t size = readLong(data, position);
    if (size == 0 || size > data.size() - position)
        return std::nullopt;
    const int type = static_cast<std::int16_t>(readWord(data, position + 4));
    const ChunkReader in(data.subspan(position + chunkHeaderSize));
    const CanvasWriter out(canvas);

    switch (type) {
    case colour256:
        decodeColours(in, palette, paletteChanged, 2);
        break;
    case colour64:
        decodeColours(in, palette, paletteChanged, 0);
        break;
    case deltaFlc:
        decodeDeltaFlc(in, out, width);
        break;
    case deltaFli:
        decodeDeltaFli(in, out, width);
        break;
    case black:
        std::fill(canvas.begin(), canvas.end(), 0);
        break;
    case byteRun:
        decodeByteRun(in, out, height);
        break;
    case fliCopy: {
        const auto pixels = data.subspan(position + chunkHeaderSize);
        std::copy_n(pixels.begin(), std::min(pixels.size(), canvas.size()), canvas.begin());
        break;
    }
    default:
        break;
    }
    return position + size;
}

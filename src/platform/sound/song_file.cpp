// The song's file: its size limit, the checks of an Impulse Tracker file
// that is cut short, the stream libopenmpt reads it through, and the log of
// what libopenmpt found.
#include "platform/sound/song_file.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// The largest song file read; the show's own is under 2 MB.
constexpr std::size_t songSizeLimit = megabytes(64);

// An Impulse Tracker file's header: the counts of its order list and of the
// tables of file offsets that follow it, one per instrument, sample and
// pattern. A sample's offset leads to its header, and that to its data.
namespace it {
constexpr char signature[] = "IMPM";
constexpr std::size_t orderCountOffset = 0x20;  // then the instrument, sample and pattern counts
constexpr std::size_t headerSize = 0xC0;        // the order list follows

constexpr std::size_t sampleHeaderSize = 0x50;
constexpr std::size_t sampleFlagsOffset = 0x12;
constexpr std::size_t sampleLengthOffset = 0x30;  // in frames
constexpr std::size_t sampleDataOffset = 0x48;
constexpr unsigned sampleHasData = 0x01;
constexpr unsigned sample16Bit = 0x02;
constexpr unsigned sampleStereo = 0x04;  // the left channel's values, then the right's
constexpr unsigned sampleCompressed = 0x08;
// A compressed sample is each channel in turn, in blocks of this many bytes
// of values (fewer in the last), each block a 2-byte length and that many
// bytes.
constexpr std::size_t compressedBlockBytes = 0x8000;
}  // namespace it

// What libopenmpt logs while loading. Never destroyed: a module the program
// forgot to free holds it to the very end, past the destruction of statics.
std::ostringstream& loadLog()
{
    static std::ostringstream& log = *new std::ostringstream;
    return log;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// A song's bytes, in its file or in memory, as the checks read them:
// `read` copies up to `count` bytes from `at` and says how many, 0 at the
// end or on an error.
struct SongBytes {
    std::size_t size;
    std::function<std::size_t(std::size_t at, std::uint8_t* out, std::size_t count)> read;

    // `count` bytes from `offset`, or fewer where the song ends first.
    std::vector<std::uint8_t> bytes(std::size_t offset, std::size_t count) const
    {
        std::vector<std::uint8_t> piece(offset < size ? std::min(count, size - offset) : 0);
        std::size_t got = 0;
        while (got < piece.size()) {
            const std::size_t more = read(offset + got, piece.data() + got, piece.size() - got);
            if (more == 0)
                break;
            got += more;
        }
        piece.resize(got);
        return piece;
    }
};

std::string damaged(const std::string& what)
{
    return "it is cut short or damaged: " + what;
}

// Why sample `number`, whose header is at `at`, does not lie whole inside
// the song, or "". A sample marked empty has no data to miss.
std::string sampleCutShort(const SongBytes& song, std::size_t at, std::size_t number)
{
    const auto endsPastTheEnd = [&song, number](std::uint64_t end) {
        return damaged("its sample " + std::to_string(number) + " ends at byte " + std::to_string(end) +
                       ", past its end at byte " + std::to_string(song.size));
    };
    const std::vector<std::uint8_t> header = song.bytes(at, it::sampleHeaderSize);
    if (header.size() < it::sampleHeaderSize)
        return endsPastTheEnd(at + it::sampleHeaderSize);
    const unsigned flags = header[it::sampleFlagsOffset];
    const std::uint64_t frames = littleEndian(header, it::sampleLengthOffset, 4);
    if (!(flags & it::sampleHasData) || frames == 0)
        return {};
    const std::uint64_t valueBytes = flags & it::sample16Bit ? 2 : 1;
    const std::uint64_t channels = flags & it::sampleStereo ? 2 : 1;
    const std::uint64_t data = littleEndian(header, it::sampleDataOffset, 4);
    if (!(flags & it::sampleCompressed)) {
        const std::uint64_t end = data + frames * valueBytes * channels;
        return end > song.size ? endsPastTheEnd(end) : std::string();
    }
    // Each block is at least its 2-byte length, so a chain that runs away
    // leaves the file after a bounded number of steps.
    const std::uint64_t blockFrames = it::compressedBlockBytes / valueBytes;
    const std::uint64_t blocks = channels * ((frames + blockFrames - 1) / blockFrames);
    std::uint64_t block = data;
    for (std::uint64_t i = 0; i < blocks; ++i) {
        const std::vector<std::uint8_t> length =
            block < song.size ? song.bytes(static_cast<std::size_t>(block), 2) : std::vector<std::uint8_t>();
        if (length.size() < 2)
            return endsPastTheEnd(block + 2);
        block += 2 + littleEndian(length, 0, 2);
        if (block > song.size)
            return endsPastTheEnd(block);
    }
    return {};
}

std::string cutShort(const SongBytes& song)
{
    const std::vector<std::uint8_t> header = song.bytes(0, it::headerSize);
    if (header.size() < it::headerSize || !std::equal(it::signature, it::signature + 4, header.begin()))
        return {};
    const auto pastTheEnd = [&song](std::size_t at) {
        return damaged("its header points to byte " + std::to_string(at) + ", past its end at byte " +
                       std::to_string(song.size));
    };
    std::array<std::size_t, 3> counts{};  // instruments, samples, patterns
    for (std::size_t table = 0; table < counts.size(); ++table)
        counts[table] = littleEndian(header, it::orderCountOffset + 2 * (table + 1), 2);
    const std::size_t tablesBegin = it::headerSize + littleEndian(header, it::orderCountOffset, 2);
    const std::size_t tablesEnd = tablesBegin + 4 * (counts[0] + counts[1] + counts[2]);
    const std::vector<std::uint8_t> tables = song.bytes(tablesBegin, tablesEnd - tablesBegin);
    if (tablesBegin + tables.size() < tablesEnd)
        return pastTheEnd(tablesEnd);
    for (std::size_t entry = 0; entry < tables.size(); entry += 4)
        if (const std::uint32_t at = littleEndian(tables, entry, 4); at >= song.size)
            return pastTheEnd(at);
    for (std::size_t sample = 0; sample < counts[1]; ++sample) {
        // Offset 0 is how a file says a sample is not there.
        const std::uint32_t at = littleEndian(tables, 4 * (counts[0] + sample), 4);
        if (at == 0)
            continue;
        if (std::string reason = sampleCutShort(song, at, sample + 1); !reason.empty())
            return reason;
    }
    return {};
}

}  // namespace

std::string openSongFile(const std::string& path, DataFile& file)
{
    return openDataFile(path, songSizeLimit, file);
}

std::string cutShort(const DataFile& file)
{
    return cutShort(SongBytes{file.size(), [&file](std::size_t at, std::uint8_t* out, std::size_t count) {
                                  const long got = file.readAt(at, out, count);
                                  return got > 0 ? static_cast<std::size_t>(got) : 0;
                              }});
}

std::string cutShort(std::span<const std::uint8_t> module)
{
    return cutShort(SongBytes{module.size(), [module](std::size_t at, std::uint8_t* out, std::size_t count) {
                                  std::copy_n(module.begin() + static_cast<std::ptrdiff_t>(at), count, out);
                                  return count;
                              }});
}

SongFileStream::int_type SongFileStream::underflow()
{
    const long got = file.readAt(position, buffer.data(), buffer.size());
    if (got <= 0)
        return traits_type::eof();
    setg(buffer.data(), buffer.data(), buffer.data() + got);
    position += static_cast<std::size_t>(got);
    return traits_type::to_int_type(buffer[0]);
}

std::streamsize SongFileStream::xsgetn(char* out, std::streamsize count)
{
    std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
    std::copy_n(gptr(), done, out);
    gbump(static_cast<int>(done));
    while (done < count) {
        const long got = file.readAt(position, out + done, static_cast<std::size_t>(count - done));
        if (got <= 0)
            break;
        position += static_cast<std::size_t>(got);
        done += got;
    }
    return done;
}

SongFileStream::pos_type SongFileStream::seekoff(off_type offset, std::ios_base::seekdir way,
                                                 std::ios_base::openmode which)
{
    const auto here = static_cast<off_type>(position) - (egptr() - gptr());
    const off_type from = way == std::ios_base::beg   ? 0
                          : way == std::ios_base::cur ? here
                                                      : static_cast<off_type>(file.size());
    return seekpos(from + offset, which);
}

SongFileStream::pos_type SongFileStream::seekpos(pos_type to, std::ios_base::openmode)
{
    if (to < 0)
        return pos_type(off_type(-1));
    position = static_cast<std::size_t>(to);
    setg(buffer.data(), buffer.data(), buffer.data());
    return to;
}

std::ostream& emptiedLoadLog()
{
    loadLog().str({});
    return loadLog();
}

std::string firstLoadLogLine()
{
    const std::string log = loadLog().str();
    if (log.empty())
        return {};
    return " [" + log.substr(0, log.find('\n')) + "]";
}

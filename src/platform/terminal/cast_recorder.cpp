/*
 * Writes the show as JSON lines: setUp creates the file and its header, present appends one event
 * per frame, and finish flushes, closes and commits. The encoder sends only changed cells, so each
 * event builds on the ones before it. A failed write goes through fail to shutDown, which closes
 * the stream and abandons the file; present and finish then return false.
 */
#include "platform/terminal/cast_recorder.h"

#include <cerrno>
#include <cstring>

#include "core/frame.h"

namespace {

constexpr std::size_t writeBufferBytes = 1 << 20;

// A JSON string's body: quotes, backslashes and control characters escaped,
// everything else (UTF-8 included) as it is.
void appendJsonText(std::string& out, std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    for (const char c : text) {
        // Unsigned, since a UTF-8 byte such as 0xc3 can be negative as a char and would pass for a
        // control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
}

}  // namespace

CastRecorder::CastRecorder(std::string path, std::string showTitle, int framesPerSecond)
    : file(std::move(path)), title(std::move(showTitle)), fps(framesPerSecond)
{
    encoder.setTerminalSize(frameColumns, frameRows);
}

CastRecorder::~CastRecorder()
{
    shutDown();
}

bool CastRecorder::fail(const std::string& what)
{
    failure = what;
    shutDown();
    return false;
}

bool CastRecorder::setUp(void (*)(const std::string&))
{
    const std::string problem = file.create();
    if (!problem.empty())
        return fail(problem);
    out = file.openStream();
    if (!out)
        return fail("cannot write " + file.target() + ": " + std::strerror(errno));
    buffer.reset(new char[writeBufferBytes]);
    // Must come before the first write, and the buffer must outlive the stream.
    std::setvbuf(out, buffer.get(), _IOFBF, writeBufferBytes);
    line = "{\"version\": 2, \"width\": " + std::to_string(frameColumns) +
           ", \"height\": " + std::to_string(frameRows) + ", \"title\": \"";
    appendJsonText(line, title);
    line += "\", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
    if (std::fputs(line.c_str(), out) < 0)
        return fail("cannot write " + file.target() + ": " + std::strerror(errno));
    return true;
}

bool CastRecorder::present(const CellGrid& cells, const FrameBuffer&)
{
    if (!out)
        return false;
    char stamp[32];
    // Frame 45 at 30 fps is stamped 1.500000.
    std::snprintf(stamp, sizeof stamp, "[%.6f, \"o\", \"", static_cast<double>(frames) / fps);
    line = stamp;
    appendJsonText(line, encoder.encode(cells));
    line += "\"]\n";
    ++frames;
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
        return fail("cannot write " + file.target() + ": " + std::strerror(errno));
    return true;
}

bool CastRecorder::finish()
{
    if (!out)
        return false;
    const bool flushed = std::fflush(out) == 0;
    // Kept because fclose may overwrite the flush's errno.
    const int error = errno;
    const bool closed = std::fclose(out) == 0;
    // Cleared even if fclose failed, so shutDown does not close the stream twice.
    out = nullptr;
    if (!flushed || !closed)
        return fail("cannot write " + file.target() + ": " + std::strerror(flushed ? errno : error));
    const std::string problem = file.commit();
    if (!problem.empty())
        return fail(problem);
    return true;
}

void CastRecorder::shutDown()
{
    if (out) {
        std::fclose(out);
        out = nullptr;
    }
    // Also reached from the destructor after a successful finish.
    file.abandon();
}

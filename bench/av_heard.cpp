// Picture against sound end to end, through a real sound server: the show
// runs in a pseudo-terminal with every byte it writes timestamped, while the
// server's null sink is recorded from its monitor, every sample timestamped.
// The moment the song's order 7 (the drop, where the tunnel flashes white)
// is heard is set against the moment the flash frame reaches the terminal.
// Run by av_heard.sh, which starts a private server; by hand:
//   PULSE_SERVER=... av_heard PROGRAM DATADIR [SHOW ARGUMENTS...]
// Prints "flash - drop: N ms" (positive: the picture is late).
#include <libopenmpt/libopenmpt.hpp>
#include <poll.h>
#include <pty.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vterm_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rate = 44100;
constexpr int dropOrder = 7;
constexpr long dropMatchFrames = 4096;

// Where in `heard` the song's samples from the drop on are, searched within
// `reach` frames of `guess`: the server passes the show's samples through
// unchanged, so the right place matches to rounding; samples the server
// lost or silence it put in (a late show under load) move it.
long findDrop(const std::vector<float>& heard, const std::vector<float>& atDrop, long guess, long reach)
{
    long best = -1;
    double bestError = 1e300;
    for (long at = std::max(0L, guess - reach); at < guess + reach; ++at) {
        if (at + static_cast<long>(atDrop.size()) > static_cast<long>(heard.size()))
            break;
        double error = 0;
        for (std::size_t i = 0; i < atDrop.size() && error < bestError; i += 4) {
            const double d = heard[static_cast<std::size_t>(at) + i] - atDrop[i];
            error += d * d;
        }
        if (error < bestError) {
            bestError = error;
            best = at;
        }
    }
    return best;
}

double secondsOf(Clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The song as the show renders it for the card: where its first sound is,
// and where the drop begins, in sample frames.
struct SongMarks {
    long firstSound = -1;
    long drop = -1;
    std::vector<float> atDrop;  // the left channel from the drop on
};

SongMarks markSong(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    openmpt::module song(bytes);
    SongMarks marks;
    std::vector<float> block(2 * 128);
    for (long frame = 0; marks.firstSound < 0 && frame < 30L * rate; frame += 128) {
        song.read_interleaved_stereo(rate, 128, block.data());
        for (int i = 0; i < 128; ++i)
            if (std::fabs(block[2 * i]) > 1e-4f || std::fabs(block[2 * i + 1]) > 1e-4f) {
                marks.firstSound = frame + i;
                break;
            }
    }
    song.set_position_order_row(dropOrder, 0);
    marks.drop = std::lround(song.get_position_seconds() * rate);
    // Rendered from the start, as the show does, so that the voices are as
    // the show has them at the drop.
    openmpt::module again(bytes);
    std::vector<float> left(marks.drop + dropMatchFrames), right(left.size());
    for (std::size_t at = 0; at < left.size(); at += 128) {
        const std::size_t count = std::min<std::size_t>(128, left.size() - at);
        again.read(rate, count, left.data() + at, right.data() + at);
    }
    marks.atDrop.assign(left.begin() + marks.drop, left.end());
    return marks;
}

// The monitor, read in small pieces: each piece's end was captured the
// server's record latency before it was read.
struct Recording {
    std::vector<float> left;
    std::vector<double> startEstimates;  // per piece: when frame 0 was captured
};

void record(pa_simple* monitor, Recording& out, std::atomic<bool>& done)
{
    std::vector<float> piece(2 * 256);
    while (!done.load()) {
        int error = 0;
        if (pa_simple_read(monitor, piece.data(), piece.size() * sizeof(float), &error) < 0)
            return;
        const double now = secondsOf(Clock::now());
        const pa_usec_t latency = pa_simple_get_latency(monitor, &error);
        for (std::size_t i = 0; i < piece.size(); i += 2)
            out.left.push_back(piece[i]);
        if (latency != static_cast<pa_usec_t>(-1))
            out.startEstimates.push_back(now - static_cast<double>(out.left.size()) / rate -
                                         static_cast<double>(latency) * 1e-6);
    }
}

struct Frame {
    double end;  // when its last byte came
    std::string bytes;
};

// How bright the screen looks: the mean over cells of the background's
// luminance and a quarter of the ink's, on a scale of 0 to 255.
double brightness(const VtermScreen& screen)
{
    // The 16 console colours (attribute order), as the VGA shows them.
    constexpr int luminance[16] = {0, 19, 98, 117, 50, 69, 80, 170, 85, 104, 183, 202, 135, 154, 233, 255};
    double sum = 0;
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 80; ++column) {
            const int ink = screen.foreground(column, row);
            const int paper = screen.background(column, row);
            sum += 0.75 * (paper < 0 ? 0 : luminance[paper]) + 0.25 * (ink < 0 ? 0 : luminance[ink]);
        }
    return sum / (80 * 50);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: av_heard PROGRAM DATADIR [SHOW ARGUMENTS...]\n");
        return 2;
    }
    const std::string dataDir = argv[2];
    const SongMarks marks = markSong(dataDir + "/VORNIK.IT");

    // A latency asked of the server (PULSE_LATENCY_MSEC) is the show's:
    // libpulse would ask it for the monitor's pieces as well.
    const char* asked = std::getenv("PULSE_LATENCY_MSEC");
    const std::string showLatency = asked ? asked : "";
    unsetenv("PULSE_LATENCY_MSEC");

    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, rate, 2};
    const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), 0, 0, 0, 256 * 8};
    int error = 0;
    pa_simple* monitor = pa_simple_new(nullptr, "av_heard", PA_STREAM_RECORD, "show.monitor", "monitor", &sampleFormat,
                                       nullptr, &attr, &error);
    if (!monitor) {
        std::fprintf(stderr, "cannot record the monitor: %s\n", pa_strerror(error));
        return 1;
    }
    Recording recording;
    recording.left.reserve(30 * rate);
    std::atomic<bool> done{false};
    std::thread recorder([&] { record(monitor, recording, done); });

    winsize size{};
    size.ws_row = 50;
    size.ws_col = 80;
    int controller = -1;
    const pid_t show = forkpty(&controller, nullptr, nullptr, &size);
    if (show == 0) {
        if (chdir(dataDir.c_str()) != 0)
            _exit(127);
        setenv("TERM", "xterm-256color", 1);
        if (!showLatency.empty())
            setenv("PULSE_LATENCY_MSEC", showLatency.c_str(), 1);
        std::vector<char*> words{argv[1]};
        for (int i = 3; i < argc; ++i)
            words.push_back(argv[i]);
        words.push_back(nullptr);
        execv(argv[1], words.data());
        _exit(127);
    }

    // Frames end with the end of a synchronized update.
    std::vector<Frame> frames;
    std::string pending;
    const double dropSongSeconds = static_cast<double>(marks.drop) / rate;
    const Clock::time_point stop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(dropSongSeconds + 4.0));
    bool escaped = false;
    for (;;) {
        if (!escaped && Clock::now() > stop) {
            if (write(controller, "\x1b", 1) != 1)
                break;
            escaped = true;
        }
        pollfd wait{controller, POLLIN, 0};
        if (poll(&wait, 1, 50) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = read(controller, buffer, sizeof buffer);
        if (got <= 0)
            break;
        const double now = secondsOf(Clock::now());
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find("\x1b[?2026l")) != std::string::npos;) {
            const std::string frame = pending.substr(0, end + 8);
            pending.erase(0, end + 8);
            frames.push_back({now, frame});
        }
    }
    int status = 0;
    waitpid(show, &status, 0);
    done.store(true);
    recorder.join();
    pa_simple_free(monitor);

    // When the song's first sound was heard, hence when its drop was.
    long firstHeard = -1;
    for (std::size_t i = 0; i < recording.left.size(); ++i)
        if (std::fabs(recording.left[i]) > 1e-4f) {
            firstHeard = static_cast<long>(i);
            break;
        }
    if (firstHeard < 0 || frames.empty()) {
        std::fprintf(stderr, "nothing heard (%zu samples) or nothing shown (%zu frames)\n", recording.left.size(),
                     frames.size());
        return 1;
    }
    const double start = median(recording.startEstimates);
    const long guess = firstHeard - marks.firstSound + marks.drop;
    const long drop = findDrop(recording.left, marks.atDrop, guess, 2 * rate);
    if (drop < 0) {
        std::fprintf(stderr, "the drop is not in the recording\n");
        return 1;
    }
    const double dropHeard = start + static_cast<double>(drop) / rate;
    std::fprintf(stderr, "drop heard %+.1f ms from where the first sound puts it\n",
                 static_cast<double>(drop - guess) * 1000.0 / rate);

    // The flash: the frame, near the drop, that brightens most on the one
    // before, as a terminal shows them.
    VtermScreen screen(80, 50);
    std::optional<std::size_t> flash;
    double biggest = 0, before = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        screen.feed(frames[i].bytes);
        if (std::fabs(frames[i].end - dropHeard) > 1.0)
            continue;
        const double now = brightness(screen);
        if (std::getenv("AV_HEARD_FRAMES") && std::fabs(frames[i].end - dropHeard) < 0.3)
            std::fprintf(stderr, "%+8.1f ms  %6zu bytes  brightness %5.1f\n", (frames[i].end - dropHeard) * 1000,
                         frames[i].bytes.size(), now);
        if (before > 0 && now - before > biggest) {
            biggest = now - before;
            flash = i;
        }
        before = now;
    }
    if (!flash) {
        std::fprintf(stderr, "no flash within a second of the drop\n");
        return 1;
    }
    std::printf("flash - drop: %.1f ms\n", (frames[*flash].end - dropHeard) * 1000.0);
    return 0;
}

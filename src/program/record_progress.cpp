#include "program/record_progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "program/messages.h"

namespace {

constexpr int barWidth = 30;
// The updating line is redrawn at most this often: a terminal need not be
// sent hundreds of lines a second.
constexpr std::chrono::milliseconds redrawEvery{100};

std::string minutesAndSeconds(double seconds)
{
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

RecordProgress::RecordProgress(bool onTerminal, long expectedFrames)
    : terminal(onTerminal), expected(std::max(expectedFrames, 1L))
{
}

void RecordProgress::update(long done, const char* scene)
{
    const Clock::time_point now = Clock::now();
    // The clock starts with the first frame recorded, after any frames
    // run through to reach a clip's beginning.
    if (done <= 1)
        start = now;
    // Never 100% before the end: a show may run a little longer than expected.
    const double fraction = std::min(static_cast<double>(done) / static_cast<double>(expected), 0.99);
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double fps = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
    const double left = fps > 0.0 ? static_cast<double>(std::max(expected - done, 0L)) / fps : 0.0;
    const int percent = static_cast<int>(fraction * 100.0);

    if (terminal) {
        if (drawn && now - lastDrawn < redrawEvery)
            return;
        lastDrawn = now;
        drawn = true;
        const int filled = static_cast<int>(fraction * barWidth);
        const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                                std::string(static_cast<std::size_t>(barWidth - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%%  %-13s %5.0f fps  %s left\x1b[K", bar.c_str(), percent, scene, fps,
                     minutesAndSeconds(left).c_str());
        std::fflush(stderr);
        return;
    }
    const int tenths = percent / 10;
    if (tenths <= tenthsTold)
        return;
    tenthsTold = tenths;
    notice(formatted("recorded %d%% (%s, %.0f fps, %s left)", tenths * 10, scene, fps, minutesAndSeconds(left).c_str()));
}

void RecordProgress::finish()
{
    if (terminal && drawn) {
        std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
    }
    drawn = false;
}

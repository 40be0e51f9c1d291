// How far behind the frames handed to a sound server the listener is, as the
// song clock counts it: the server's reports, followed smoothly. While the
// stream starts, the reports are taken as they come (the server fills its
// buffer and settles its own latency, and nothing has been heard yet);
// after that a change (another device, a server that grows its buffer, a
// buffer run dry on a loaded machine) is spread out, so that the song clock
// runs at most half again as fast, or half as fast, while it catches up,
// and never jumps. A report missing keeps the latency as it was; with none
// yet, the buffer the output asked for stands in.
#pragma once

#include <algorithm>
#include <optional>

class HeardLatency {
public:
    static constexpr double settleSeconds = 0.5;
    static constexpr double catchUpRate = 1.0 / 2.0;  // seconds of latency per second of real time

    explicit HeardLatency(double assumedSeconds) : latency(assumedSeconds) {}

    // The latency to count at `now` (seconds on any steady clock), given
    // what the server reports then, if anything.
    double follow(std::optional<double> reported, double now)
    {
        if (!started) {
            started = true;
            start = now;
            last = now;
        }
        const double elapsed = std::max(now - last, 0.0);
        last = now;
        if (!reported)
            return latency;
        if (now - start < settleSeconds) {
            latency = *reported;
            return latency;
        }
        const double step = catchUpRate * elapsed;
        latency = std::clamp(*reported, latency - step, latency + step);
        return latency;
    }

private:
    double latency;
    bool started = false;
    double start = 0.0;
    double last = 0.0;
};

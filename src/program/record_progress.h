// How far a recording has got, on standard error: on a terminal one line
// that updates in place (a bar, the percentage, the scene being recorded,
// frames per second, the time left); elsewhere, such as a log file, a line
// at every tenth of the way.
#pragma once

#include <chrono>

class RecordProgress {
public:
    // `expectedFrames` is how many frames the recording should hold when done.
    RecordProgress(bool terminal, long expectedFrames);

    // `done` frames are recorded; the latest shows `scene`.
    void update(long done, const char* scene);
    // Clears the updating line, so that what follows starts on a clean one.
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    bool terminal;
    long expected;
    Clock::time_point start = Clock::now();
    Clock::time_point lastDrawn{};
    int tenthsTold = 0;
    bool drawn = false;
};

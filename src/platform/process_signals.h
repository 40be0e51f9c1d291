// What the whole process shares about signals, for every subsystem of the
// platform: threads that take none, a signal turned into a failing call,
// and putting things right before a signal ends the process.
#pragma once

#include <array>
#include <cstddef>

// While one lives, the calling thread blocks every signal, and threads
// started meanwhile inherit that: the audio outputs and the window start
// their threads under one, so quit signals always reach the frame thread.
// Where there are no signals (Windows) it does nothing.
class SignalsBlocked {
public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    // The mask to put back, kept as the platform's file keeps it.
    alignas(8) std::array<std::byte, 128> saved;
};

// While one lives, `signal` is ignored, and the previous action comes back
// afterwards. For fileSizeSignal: a write beyond the file size limit then
// fails with EFBIG, which the writer reports, instead of ending the process.
// Where there are no signals it does nothing.
class IgnoredSignal {
public:
    explicit IgnoredSignal(int signal);
    ~IgnoredSignal();
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

private:
    int number;
    // The action to put back, kept as the platform's file keeps it.
    alignas(8) std::array<std::byte, 160> previous;
};

// SIGXFSZ, or 0 where a file has no size limit that raises a signal.
extern const int fileSizeSignal;

// Runs `putRight` before any signal whose default action ends the process
// does so (the quit requests SIGINT, SIGTERM and SIGHUP excepted: the
// keyboard answers those when asked to), then the process ends by the same
// signal. SIGPIPE and SIGXFSZ raised by the process's own write only fail
// that write (EPIPE, EFBIG). `putRight` runs in a signal handler: async-signal-safe calls only,
// and quick. Up to eight; each is run once per signal, the last added first.
// A module that links its own copy of this chains to the program's.
// Where there are no signals (Windows), `putRight` runs when the console
// is closed or the process crashes, before it ends.
void atEndingSignal(void (*putRight)());

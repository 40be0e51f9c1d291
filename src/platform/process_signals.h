// What the whole process shares about signals, for every subsystem of the
// platform: threads that take none, a signal turned into a failing call,
// and putting things right before a signal ends the process.
#pragma once

#include <csignal>

// While one lives, the calling thread blocks every signal, and threads
// started meanwhile inherit that: the audio outputs and the window start
// their threads under one, so quit signals always reach the frame thread.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved;
};

// While one lives, `signal` is ignored, and the previous action comes back
// afterwards. For SIGXFSZ: a write beyond the file size limit then fails
// with EFBIG, which the writer reports, instead of ending the process.
class IgnoredSignal {
public:
    explicit IgnoredSignal(int signal) : number(signal)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(number, &ignore, &previous);
    }
    ~IgnoredSignal() { sigaction(number, &previous, nullptr); }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

private:
    int number;
    struct sigaction previous {};
};

// Runs `putRight` before any signal whose default action ends the process
// does so (the quit requests SIGINT, SIGTERM and SIGHUP excepted: the
// keyboard answers those when asked to), then the process ends by the same
// signal. SIGPIPE and SIGXFSZ raised by the process's own write only fail
// that write (EPIPE, EFBIG). `putRight` runs in a signal handler: async-signal-safe calls only,
// and quick. Up to eight; each is run once per signal, the last added first.
// A module that links its own copy of this chains to the program's.
void atEndingSignal(void (*putRight)());

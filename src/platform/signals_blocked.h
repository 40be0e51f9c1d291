// While one lives, the calling thread blocks every signal, and threads
// started meanwhile inherit that: the audio outputs and the window start
// their threads under one, so quit signals always reach the frame thread.
#pragma once

#include <csignal>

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

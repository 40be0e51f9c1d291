// Blocking and ignoring signals where there are some (Linux, and the web
// page's runtime); atEndingSignal is process_signals_posix.cpp's.
#include "platform/process_signals.h"

#include <pthread.h>

#include <csignal>
#include <new>

const int fileSizeSignal = SIGXFSZ;

// Both types are built by placement new in raw storage, so a platform where they are larger must
// fail to compile.
static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);
static_assert(sizeof(struct sigaction) <= 160 && alignof(struct sigaction) <= 8);

SignalsBlocked::SignalsBlocked()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, new (saved.data()) sigset_t);
}

SignalsBlocked::~SignalsBlocked()
{
    // The mask belongs to the calling thread, so the guard must end on the thread that made it.
    pthread_sigmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(saved.data())), nullptr);
}

IgnoredSignal::IgnoredSignal(int signal) : number(signal)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    using Action = struct sigaction;
    // Unlike a mask, the action holds for the whole process; nested guards must end in reverse
    // order.
    sigaction(number, &ignore, new (previous.data()) Action{});
}

IgnoredSignal::~IgnoredSignal()
{
    using Action = struct sigaction;
    sigaction(number, std::launder(reinterpret_cast<Action*>(previous.data())), nullptr);
}

#include "platform/process_signals.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

namespace {

// Signals whose default action ends the process, besides the quit requests
// and the real-time signals.
constexpr std::array endingSignals = {SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
                                      SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                      SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS};

using PutRight = void (*)();
// Filled before the handlers can see them: each slot is stored whole, then counted.
std::array<std::atomic<PutRight>, 8> putRights{};
std::atomic<int> putRightCount = 0;
std::array<struct sigaction, NSIG> previousActions;

bool fault(int signal, const siginfo_t* info)
{
    return (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) && info->si_code > 0;
}

void onEndingSignal(int signal, siginfo_t* info, void* context)
{
    // A write into a pipe or socket nobody reads raises SIGPIPE in the
    // writer itself, a write beyond the file size limit SIGXFSZ: the write
    // then fails (EPIPE, EFBIG), and that is answered where it was made.
    // Sent by someone else, either ends the process.
    if ((signal == SIGPIPE || signal == SIGXFSZ) && info->si_code == SI_USER && info->si_pid == getpid())
        return;
    for (int i = putRightCount.load() - 1; i >= 0; --i)
        if (const PutRight putRight = putRights[static_cast<std::size_t>(i)].exchange(nullptr))
            putRight();
    putRightCount = 0;
    // Whoever listened before has its turn: a debugger's or a sanitizer's
    // handler for a real fault, a copy of this in the program for the other
    // signals. A fault's signal that was only sent ends the process by it,
    // whoever listened.
    const struct sigaction& previous = previousActions[static_cast<std::size_t>(signal)];
    const bool faultSignal = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
    const bool chain = !faultSignal || fault(signal, info);
    if (chain && (previous.sa_flags & SA_SIGINFO)) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (chain && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // A fault happens again when the handler returns, now with its default
    // action. A signal that was sent, by a process, abort() or the
    // terminal's quit key, is sent again with its default action, so the
    // process ends by it.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    if (!fault(signal, info))
        raise(signal);
}

void armOnce()
{
    static bool armed = false;
    if (armed)
        return;
    armed = true;
    struct sigaction ending {};
    sigemptyset(&ending.sa_mask);
    ending.sa_sigaction = onEndingSignal;
    ending.sa_flags = SA_SIGINFO;
    const auto endWith = [&ending](int signal) {
        auto& previous = previousActions[static_cast<std::size_t>(signal)];
        sigaction(signal, nullptr, &previous);
        // A signal ignored when the program started stays ignored.
        if (previous.sa_handler != SIG_IGN)
            sigaction(signal, &ending, nullptr);
    };
    for (const int signal : endingSignals)
        endWith(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        endWith(signal);
}

}  // namespace

void atEndingSignal(void (*putRight)())
{
    armOnce();
    const int slot = putRightCount.load();
    if (slot >= static_cast<int>(putRights.size()))
        return;
    putRights[static_cast<std::size_t>(slot)] = putRight;
    putRightCount = slot + 1;
}

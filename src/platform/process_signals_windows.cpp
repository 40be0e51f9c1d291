// Signals on Windows: there are none to block or ignore. What puts things
// right before the process ends runs from the unhandled-exception filter
// (a crash); the console's close and break events are the keyboard's, which
// turns them into quit requests (keyboard_windows.cpp).
#include "platform/process_signals.h"

#include <windows.h>

#include <array>
#include <atomic>

namespace {

using PutRight = void (*)();
std::array<std::atomic<PutRight>, 8> putRights{};
std::atomic<int> putRightCount = 0;
// A crash: the console goes back to the user, and the process ends at
// once with the exception's code as its failing status (no debugger is
// offered: it would open on a console the show has just given back).
LONG WINAPI onCrash(EXCEPTION_POINTERS*)
{
    for (int i = putRightCount.load() - 1; i >= 0; --i)
        if (const PutRight putRight = putRights[static_cast<std::size_t>(i)].exchange(nullptr))
            putRight();
    putRightCount = 0;
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

const int fileSizeSignal = 0;

SignalsBlocked::SignalsBlocked() : saved{} {}

SignalsBlocked::~SignalsBlocked() = default;

IgnoredSignal::IgnoredSignal(int signal) : number(signal), previous{} {}

IgnoredSignal::~IgnoredSignal() = default;

void atEndingSignal(void (*putRight)())
{
    static const bool armed = (SetUnhandledExceptionFilter(onCrash), true);
    (void)armed;
    const int slot = putRightCount.load();
    if (slot >= static_cast<int>(putRights.size()))
        return;
    putRights[static_cast<std::size_t>(slot)] = putRight;
    putRightCount = slot + 1;
}

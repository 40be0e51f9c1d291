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
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// A crash: the console goes back to the user, then whoever filtered before
// (a debugger's runtime) has its turn, and the process ends with the
// exception's code as its failing status.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception)
{
    for (int i = putRightCount.load() - 1; i >= 0; --i)
        if (const PutRight putRight = putRights[static_cast<std::size_t>(i)].exchange(nullptr))
            putRight();
    putRightCount = 0;
    if (previousFilter)
        return previousFilter(exception);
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
    static const bool armed = (previousFilter = SetUnhandledExceptionFilter(onCrash), true);
    (void)armed;
    const int slot = putRightCount.load();
    if (slot >= static_cast<int>(putRights.size()))
        return;
    putRights[static_cast<std::size_t>(slot)] = putRight;
    putRightCount = slot + 1;
}

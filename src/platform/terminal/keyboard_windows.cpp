// Keys and quit requests on Windows: the console's input records for keys,
// its control handler for Ctrl-C, Ctrl-Break and the window's close button.
#include "platform/terminal/keyboard.h"

#include <windows.h>

#include <array>
#include <chrono>

namespace {

// Set by the control handler, which runs on a thread of its own.
volatile LONG quitEvent = 0;
HANDLE quitSignalled = nullptr;

// The console's input, opened once; INVALID_HANDLE_VALUE without a console.
HANDLE keyboard()
{
    static const HANDLE opened = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return opened;
}

BOOL WINAPI onControl(DWORD event)
{
    InterlockedExchange(&quitEvent, 1);
    if (quitSignalled)
        SetEvent(quitSignalled);
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return TRUE;
    default:
        // The console is closing (or the session ending): the process ends
        // when this returns, so the show gets the time to wind down and
        // give the console back; its exit ends this thread.
        Sleep(5000);
        return TRUE;
    }
}

}  // namespace

bool escapePressed()
{
    const HANDLE keys = keyboard();
    if (keys == INVALID_HANDLE_VALUE)
        return false;
    bool escape = false;
    std::array<INPUT_RECORD, 64> records;
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(keys, &waiting) || waiting == 0)
            break;
        DWORD count = 0;
        if (!ReadConsoleInputW(keys, records.data(), static_cast<DWORD>(records.size()), &count) || count == 0)
            break;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
                record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE)
                escape = true;
        }
    }
    return escape;
}

void waitForKey(PaceClock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - PaceClock::now());
    if (left.count() <= 0)
        return;
    const HANDLE keys = keyboard();
    std::array<HANDLE, 2> wakers{};
    DWORD count = 0;
    if (keys != INVALID_HANDLE_VALUE)
        wakers[count++] = keys;
    if (quitSignalled)
        wakers[count++] = quitSignalled;
    if (count == 0) {
        sleepUntil(until);
        return;
    }
    WaitForMultipleObjects(count, wakers.data(), FALSE, static_cast<DWORD>(left.count()));
}

void installQuitHandlers()
{
    if (!quitSignalled)
        quitSignalled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
}

bool quitRequested()
{
    return quitEvent != 0;
}

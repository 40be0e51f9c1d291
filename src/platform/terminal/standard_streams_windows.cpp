// Standard streams on Windows. A program started from Explorer gets a
// console of its own, which closes with the program: a failure would flash
// by unread, so then the last words wait for a key.
#include "platform/terminal/standard_streams.h"

#include <io.h>
#include <windows.h>

#include <array>
#include <iterator>
#include <string>

#include "core/wide_text.h"

namespace {

// True when no other process (a command prompt) shares the console.
bool consoleOwnedAlone()
{
    std::array<DWORD, 2> processes{};
    return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

// The prompt goes to the console itself: standard error may be a file.
void waitBeforeClosing()
{
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE)
        return;
    constexpr wchar_t prompt[] = L"Press a key to close this window.\r\n";
    DWORD written = 0;
    WriteConsoleW(output, prompt, static_cast<DWORD>(std::size(prompt) - 1), &written, nullptr);
    FlushConsoleInputBuffer(input);
    SetConsoleMode(input, 0);
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0)
            return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            return;
    }
}

}  // namespace

void openStandardStreams()
{
    // Windows gives every program its three streams.
}

bool standardOutputTakesLine(int)
{
    return true;
}

void writeText(std::FILE* stream, std::string_view text)
{
    // A console would read the bytes in its own code page.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    std::wstring characters;
    for (const wchar_t c : wideText(text)) {
        if (c == L'\n')
            characters += L'\r';
        characters += c;
    }
    DWORD written = 0;
    WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &written, nullptr);
}

void endProgram(bool failed)
{
    if (failed && consoleOwnedAlone())
        waitBeforeClosing();
}

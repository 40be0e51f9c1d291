// A screenshot put in place on Windows, through the wide calls: the name is
// UTF-8 and may hold any character.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "core/wide_text.h"
#include "platform/surfaces/screenshot_file.h"

namespace {

std::string lastErrorText()
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '.'))
        line.pop_back();
    return line;
}

}  // namespace

std::string writeScreenshot(const CellGrid& cells, const char* path)
{
    auto pixels = std::make_unique<ScreenshotPixels>();
    renderCells(cells, *pixels);

    // Written beside the target under another name and moved over it when
    // complete: a full disk leaves an existing picture as it was.
    const std::string cannot = std::string("cannot write ") + path;
    const std::wstring target = wideText(path);
    const std::wstring temporary = target + L"." + std::to_wstring(_getpid()) + L".tmp";
    PngFile file{_wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE)};
    if (file.fd < 0)
        return cannot + ": " + std::strerror(errno);

    std::string failure = writePng(file, *pixels);
    if (failure.empty() && _commit(file.fd) != 0)
        failure = std::strerror(errno);
    if (_close(file.fd) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (failure.empty() && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        failure = lastErrorText();
    if (failure.empty())
        return {};
    _wunlink(temporary.c_str());
    return cannot + ": " + failure;
}

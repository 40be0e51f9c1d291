// The partial file on Windows. A file cannot be renamed over another there,
// so the finished one replaces its target with MoveFileEx. Names are UTF-8
// inside the program and go to the wide calls, which take any character.
#include "platform/recording/recording_file.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/wide_text.h"
#include "platform/process_signals.h"

namespace {

// The partial file of the moment, removed when the process crashes.
std::array<wchar_t, MAX_PATH> pendingPath;
volatile LONG pending = 0;

void removePending()
{
    if (InterlockedExchange(&pending, 0))
        DeleteFileW(pendingPath.data());
}

void lookAfter(const std::wstring& path)
{
    static const bool registered = (atEndingSignal(removePending), true);
    (void)registered;
    if (path.size() >= pendingPath.size())
        return;
    pending = 0;
    path.copy(pendingPath.data(), path.size());
    pendingPath[path.size()] = L'\0';
    pending = 1;
}

}  // namespace

std::string PartialFile::create()
{
    const std::filesystem::path target(wideText(targetPath));
    if (target.filename().empty())
        return "cannot write " + targetPath + ": not a file name";
    std::error_code unknown;
    if (std::filesystem::is_directory(target, unknown))
        return "cannot write " + targetPath + ": it is a directory";
    const std::string directory = target.has_parent_path() ? utf8Text(target.parent_path().wstring()) : ".";
    // A name of its own beside the target: the process's number and a count.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring hidden(L".");
        hidden += target.filename().wstring();
        hidden += L".partial-" + std::to_wstring(_getpid()) + L"-" + std::to_wstring(attempt);
        const std::wstring name = (target.parent_path() / hidden).wstring();
        const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return "cannot write in " + directory + ": " + std::strerror(errno);
        _close(fd);
        partialPath = utf8Text(name);
        lookAfter(name);
        return {};
    }
    return "cannot write in " + directory + ": too many partial files";
}

std::FILE* PartialFile::openStream() const
{
    return _wfopen(wideText(partialPath).c_str(), L"wb");
}

std::string PartialFile::commit()
{
    pending = 0;
    if (!MoveFileExW(wideText(partialPath).c_str(), wideText(targetPath).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const std::string problem =
            "cannot write " + targetPath + ": error " + std::to_string(static_cast<unsigned long>(GetLastError()));
        abandon();
        return problem;
    }
    partialPath.clear();
    return {};
}

void PartialFile::abandon()
{
    pending = 0;
    if (!partialPath.empty())
        DeleteFileW(wideText(partialPath).c_str());
    partialPath.clear();
}

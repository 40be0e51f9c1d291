// The partial file on Windows. A file cannot be renamed over another there,
// so the finished one replaces its target with MoveFileEx.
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

#include "platform/process_signals.h"

namespace {

// The partial file of the moment, removed when the process crashes.
std::array<char, MAX_PATH> pendingPath;
volatile LONG pending = 0;

void removePending()
{
    if (InterlockedExchange(&pending, 0))
        DeleteFileA(pendingPath.data());
}

void lookAfter(const std::string& path)
{
    static const bool registered = (atEndingSignal(removePending), true);
    (void)registered;
    if (path.size() >= pendingPath.size())
        return;
    pending = 0;
    path.copy(pendingPath.data(), path.size());
    pendingPath[path.size()] = '\0';
    pending = 1;
}

}  // namespace

std::string PartialFile::create()
{
    const std::filesystem::path target(targetPath);
    if (target.filename().empty())
        return "cannot write " + targetPath + ": not a file name";
    std::error_code unknown;
    if (std::filesystem::is_directory(target, unknown))
        return "cannot write " + targetPath + ": it is a directory";
    const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
    // A name of its own beside the target: the process's number and a count.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden(".");
        hidden += target.filename().string();
        hidden += ".partial-" + std::to_string(_getpid()) + "-" + std::to_string(attempt);
        std::string name = (target.parent_path() / hidden).string();
        const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return "cannot write in " + directory + ": " + std::strerror(errno);
        _close(fd);
        partialPath = std::move(name);
        lookAfter(partialPath);
        return {};
    }
    return "cannot write in " + directory + ": too many partial files";
}

std::string PartialFile::commit()
{
    pending = 0;
    if (!MoveFileExA(partialPath.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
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
        DeleteFileA(partialPath.c_str());
    partialPath.clear();
}

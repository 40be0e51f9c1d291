// A screenshot put in place on Linux and other POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/process_signals.h"
#include "platform/surfaces/screenshot_file.h"

std::string writeScreenshot(const CellGrid& cells, const char* path)
{
    auto pixels = std::make_unique<ScreenshotPixels>();
    renderCells(cells, *pixels);

    // Written beside the target under another name and renamed over it when
    // complete: a full disk or a file size limit leaves an existing picture
    // as it was.
    const std::string cannot = std::string("cannot write ") + path;
    const std::string temporary = std::string(path) + "." + std::to_string(getpid()) + ".tmp";
    PngFile file{open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0)
        return cannot + ": " + std::strerror(errno);
    const IgnoredSignal fileTooLarge(fileSizeSignal);

    std::string failure = writePng(file, *pixels);
    if (failure.empty() && fsync(file.fd) != 0)
        failure = std::strerror(errno);
    if (close(file.fd) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (failure.empty() && rename(temporary.c_str(), path) != 0)
        failure = std::strerror(errno);
    if (failure.empty())
        return {};
    unlink(temporary.c_str());
    return cannot + ": " + failure;
}

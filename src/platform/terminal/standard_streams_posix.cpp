/*
 * Fills gaps among descriptors 0-2, polls standard output for room, and passes text through stdio
 * unconverted.
 */
#include "platform/terminal/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

void openStandardStreams()
{
    // Ascending order matters: with 0 and 2 closed, 0 is filled before 2 is tried.
    for (int fd = 0; fd <= 2; ++fd)
        // open takes the lowest free number, which is this one.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

bool standardOutputTakesLine(int waitMs)
{
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    // A timeout (0), an interrupted poll (-1) or POLLERR alone gives false.
    return poll(&writable, 1, waitMs) == 1 && (writable.revents & POLLOUT);
}

void writeText(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

void endProgram(bool) {}

#include "platform/terminal/standard_streams.h"

#include <fcntl.h>

#include <cerrno>

void openStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd)
        // open takes the lowest free number, which is this one.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

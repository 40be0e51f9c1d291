// Opening and reading a data file on Linux and other POSIX systems.
#include "core/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/data_files_internal.h"

const char* installedDataDirectory()
{
    return QUORVALENTI_DATA_DIR;
}

bool pathExists(const std::string& path)
{
    // A directory counts as existing too; a symbolic link counts only if its target exists.
    return access(path.c_str(), F_OK) == 0;
}

namespace {

std::string notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a directory, not a file";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

}  // namespace

DataFile::~DataFile()
{
    if (fd >= 0)
        close(fd);
}

long DataFile::readAt(std::size_t offset, void* out, std::size_t count) const
{
    for (;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so calls do not
        // depend on their order.
        const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
        // A signal that interrupts the read before any data arrives is no failure, so the read is
        // tried again.
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

std::string openDataFile(const std::string& path, std::size_t limit, DataFile& file)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    // An earlier file is given up only once the new one has opened; a failed open leaves `file` as
    // it was.
    if (file.fd >= 0)
        close(file.fd);
    // From here `file` owns the descriptor, so the refusals below can return without closing it.
    file.fd = fd;
    file.bytes = 0;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::strerror(errno);
    // The type is checked on the open descriptor, so it describes the very file that readAt will
    // read.
    if (!S_ISREG(status.st_mode))
        return notRegular(status.st_mode);
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return fileTooLarge(limit);
    file.bytes = static_cast<std::size_t>(status.st_size);
    return {};
}


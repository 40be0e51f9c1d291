#include "core/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

const char* installedDataDirectory()
{
    return QUORVALENTI_DATA_DIR;
}

std::string dataFilePath(const char* name)
{
    return dataFilePath(name, installedDataDirectory());
}

std::string dataFilePath(const char* name, const std::string& installedDirectory)
{
    if (access(name, F_OK) == 0 || installedDirectory.empty())
        return name;
    std::string installed = installedDirectory + "/" + name;
    if (access(installed.c_str(), F_OK) == 0)
        return installed;
    return name;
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

std::string tooLarge(std::size_t limit)
{
    return "it is larger than the " + std::to_string(limit >> 20) + " MB allowed";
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
        const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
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
    if (file.fd >= 0)
        close(file.fd);
    file.fd = fd;
    file.bytes = 0;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return notRegular(status.st_mode);
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return tooLarge(limit);
    file.bytes = static_cast<std::size_t>(status.st_size);
    return {};
}

std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit)
{
    DataFile file;
    if (std::string reason = openDataFile(path, limit, file); !reason.empty())
        return reason;

    // The size is a hint: the file may change while it is read.
    bytes.resize(file.size() + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > limit)
                return tooLarge(limit);
            bytes.resize(std::min(2 * size, limit + 1));
        }
        const long count = file.readAt(size, bytes.data() + size, bytes.size() - size);
        if (count == 0)
            break;
        if (count < 0)
            return std::strerror(errno);
        size += static_cast<std::size_t>(count);
    }
    bytes.resize(size);
    return {};
}

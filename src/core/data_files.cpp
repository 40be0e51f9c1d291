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

struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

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

std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    const FileCloser closer{fd};
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return notRegular(status.st_mode);
    const auto tooLarge = [limit] { return "it is larger than the " + std::to_string(limit >> 20) + " MB allowed"; };
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return tooLarge();

    // The size is a hint: the file may change while it is read.
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > limit)
                return tooLarge();
            bytes.resize(std::min(2 * size, limit + 1));
        }
        const ssize_t count = read(fd, bytes.data() + size, bytes.size() - size);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        size += static_cast<std::size_t>(count);
    }
    bytes.resize(size);
    return {};
}

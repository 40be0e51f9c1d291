// Opening and reading a data file on Windows. The data files are installed
// beside the program: a double-click from Explorer starts it there anyway,
// and a command prompt elsewhere finds them all the same.
#include "core/data_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/data_files_internal.h"

const char* installedDataDirectory()
{
    static const std::string directory = [] {
        std::array<char, MAX_PATH> path{};
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0 || length >= path.size())
            return std::string();
        const std::string_view whole(path.data(), length);
        return std::string(whole.substr(0, whole.find_last_of("\\/")));
    }();
    return directory.c_str();
}

DataFile::~DataFile()
{
    if (fd >= 0)
        _close(fd);
}

long DataFile::readAt(std::size_t offset, void* out, std::size_t count) const
{
    // A read at an offset of its own, like pread: the file's position stays.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), out, asked, &got, &at))
        return static_cast<long>(got);
    if (GetLastError() == ERROR_HANDLE_EOF)
        return 0;
    errno = EIO;
    return -1;
}

std::string openDataFile(const std::string& path, std::size_t limit, DataFile& file)
{
    // Opening a directory fails with "Permission denied": say what it is.
    struct _stat64 named {};
    if (_stat64(path.c_str(), &named) == 0 && (named.st_mode & _S_IFMT) == _S_IFDIR)
        return "it is a directory, not a file";
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return std::strerror(errno);
    if (file.fd >= 0)
        _close(file.fd);
    file.fd = fd;
    file.bytes = 0;
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0)
        return std::strerror(errno);
    if ((status.st_mode & _S_IFMT) != _S_IFREG)
        return "it is a device, not a regular file";
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return fileTooLarge(limit);
    file.bytes = static_cast<std::size_t>(status.st_size);
    return {};
}

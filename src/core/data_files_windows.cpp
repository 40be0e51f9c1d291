// Opening and reading a data file on Windows. The data files are installed
// beside the program: a double-click from Explorer starts it there anyway,
// and a command prompt elsewhere finds them all the same.
#include "core/data_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/data_files_internal.h"
#include "core/wide_text.h"

const char* installedDataDirectory()
{
    // The folder's name may hold any character: the wide call, grown until
    // the whole name fits (a long path may exceed MAX_PATH).
    static const std::string directory = [] {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0)
                return std::string();
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            path.resize(2 * path.size());
        }
        return utf8Text(std::wstring_view(path).substr(0, path.find_last_of(L"\\/")));
    }();
    return directory.c_str();
}

bool pathExists(const std::string& path)
{
    return GetFileAttributesW(wideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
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
    const std::wstring name = wideText(path);
    struct _stat64 named {};
    if (_wstat64(name.c_str(), &named) == 0 && (named.st_mode & _S_IFMT) == _S_IFDIR)
        return "it is a directory, not a file";
    const int fd = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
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

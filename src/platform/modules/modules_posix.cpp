// The modules' platform half on Linux and other POSIX systems: shared
// objects opened with dlopen, found beside the program through
// /proc/self/exe or in the installed directory; and the displays a window
// could open on.
#include "platform/modules/module_loader.h"
#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The directory the running program was started from; empty when unknown.
std::string programDirectory()
{
    std::array<char, 4096> path;
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    const std::string_view whole(path.data(), static_cast<std::size_t>(length));
    return std::string(whole.substr(0, whole.rfind('/') + 1));
}

// Why a file that is there cannot be a module, or "". Opening a FIFO would
// wait for a writer, and start-up with it; a directory or a device is no
// module either.
std::string notRegular(const struct stat& status)
{
    if (S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return "it is a directory, not a file";
    if (S_ISFIFO(status.st_mode))
        return "it is a FIFO, not a regular file";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

// `count` records of `size` bytes each at `offset` of the file `fd`, into
// `records`; false when they are not all there.
template <typename Record>
bool readTable(int fd, std::uint64_t offset, unsigned count, unsigned size, std::vector<Record>& records)
{
    records.assign(count, Record{});
    if (count == 0)
        return true;
    if (size != sizeof(Record))
        return false;
    const auto bytes = static_cast<std::size_t>(count) * size;
    return pread(fd, records.data(), bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
}

// Why the shared object at `path` is not all there, or "". dlopen maps a
// file cut short (a copy or a download that stopped) all the same, and
// touching what its headers promise beyond the end kills the process with
// SIGBUS. A file that is no shared object at all is left to dlopen to name.
std::string cutShort(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status {};
    ElfW(Ehdr) header{};
    std::vector<ElfW(Phdr)> segments;
    std::vector<ElfW(Shdr)> sections;
    const bool read = fstat(fd, &status) == 0 && pread(fd, &header, sizeof header, 0) == sizeof header;
    // Another machine's class is for dlopen to refuse.
    const unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    const bool elf = read && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ownClass;
    const bool tables = elf && readTable(fd, header.e_phoff, header.e_phnum, header.e_phentsize, segments) &&
                        readTable(fd, header.e_shoff, header.e_shnum, header.e_shentsize, sections);
    close(fd);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (read && !elf)
        return {};
    // What the headers describe ends here at least.
    std::uint64_t needed = sizeof header;
    if (elf) {
        needed = std::max({needed, header.e_phoff + std::uint64_t{header.e_phnum} * header.e_phentsize,
                           header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize});
        for (const ElfW(Phdr)& segment : segments)
            needed = std::max<std::uint64_t>(needed, segment.p_offset + segment.p_filesz);
        for (const ElfW(Shdr)& section : sections)
            if (section.sh_type != SHT_NOBITS)
                needed = std::max<std::uint64_t>(needed, section.sh_offset + section.sh_size);
    }
    if (size >= needed && (!elf || tables))
        return {};
    return "it is cut short: " + std::to_string(size) + " bytes, where its headers describe " +
           std::to_string(needed);
}

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

void* moduleEntry(const char* file, const char* entry, std::string& where, std::string& problem)
{
    const std::string name = std::string(file) + ".so";
    // Beside the program first: a build tree, or a program moved with its modules.
    const std::array<std::string, 2> places = {programDirectory(), QUORVALENTI_MODULE_DIR "/"};
    for (const std::string& place : places) {
        if (place.empty())
            continue;
        where = place + name;
        struct stat status {};
        if (stat(where.c_str(), &status) != 0)
            continue;
        if (const std::string reason = notRegular(status); !reason.empty()) {
            problem = where + ": " + reason;
            return nullptr;
        }
        if (const std::string reason = cutShort(where); !reason.empty()) {
            problem = where + ": " + reason;
            return nullptr;
        }
        // Every name is bound now: a module that does not fit the program
        // fails here, not halfway through the show.
        void* module = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            problem = dlerror();
            return nullptr;
        }
        void* found = dlsym(module, entry);
        if (!found)
            problem = where + " has no " + entry;
        return found;
    }
    problem = name + " is neither beside the program nor in " QUORVALENTI_MODULE_DIR;
    return nullptr;
}

bool displayAvailable()
{
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

bool videoRecordingBuilt()
{
    return true;
}

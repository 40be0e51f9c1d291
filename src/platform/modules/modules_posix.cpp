// The modules' platform half on Linux and other POSIX systems: shared
// objects opened with dlopen, found beside the program through
// /proc/self/exe or in the installed directory; and the displays a window
// could open on.
#include "platform/modules/module_loader.h"
#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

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

// The partial file on Linux and other POSIX systems.
#include "platform/recording/recording_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/process_signals.h"

namespace {

// The partial file of the moment, for the ending signals: a plain copy of
// its name, complete before it is marked there.
std::array<char, 4096> pendingPath;
volatile std::sig_atomic_t pending = 0;

void removePending()
{
    if (pending) {
        pending = 0;
        unlink(pendingPath.data());
    }
}

// Only one partial file at a time is looked after; the show makes one.
void lookAfter(const std::string& path)
{
    static const bool registered = (atEndingSignal(removePending), true);
    (void)registered;
    if (path.size() >= pendingPath.size())
        return;
    pending = 0;
    path.copy(pendingPath.data(), path.size());
    pendingPath[path.size()] = '\0';
    pending = 1;
}

}  // namespace

std::string PartialFile::create()
{
    const std::filesystem::path target(targetPath);
    if (target.filename().empty())
        return "cannot write " + targetPath + ": not a file name";
    // Refused now rather than at the final rename, after all the work. A
    // symbolic link to a directory is one too: the rename would replace it.
    struct stat existing {};
    if (stat(targetPath.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return "cannot write " + targetPath + ": it is a directory";
    const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
    const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
    const std::size_t nameLength = target.filename().string().size();
    if (longest > 0 && nameLength > static_cast<std::size_t>(longest))
        return "cannot write " + targetPath + ": its name has " + std::to_string(nameLength) +
               " bytes, and the file system takes " + std::to_string(longest) + " at most";
    if (targetPath.size() >= PATH_MAX)
        return "cannot write " + targetPath.substr(0, 40) + "...: the path is longer than the system takes";
    // A hidden name, so that a file browser does not offer the half file,
    // cut short where the target's own name leaves no room for the
    // additions: the temporary name fits wherever the target does.
    constexpr std::string_view prefix = ".", suffix = ".partial-XXXXXX";
    const auto additions = static_cast<long>(prefix.size() + suffix.size());
    const std::size_t room = longest > additions ? static_cast<std::size_t>(longest - additions) : 64;
    std::string hidden(prefix);
    hidden += target.filename().string().substr(0, room);
    hidden += suffix;
    std::string name = (target.parent_path() / hidden).string();
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return "cannot write in " + directory + ": " + std::strerror(errno);
    // mkstemp makes it private; the finished file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    partialPath = std::move(name);
    lookAfter(partialPath);
    return {};
}

std::FILE* PartialFile::openStream() const
{
    return std::fopen(partialPath.c_str(), "wb");
}

std::string PartialFile::commit()
{
    pending = 0;
    if (std::rename(partialPath.c_str(), targetPath.c_str()) != 0) {
        const std::string problem = "cannot write " + targetPath + ": " + std::strerror(errno);
        abandon();
        return problem;
    }
    partialPath.clear();
    return {};
}

void PartialFile::abandon()
{
    pending = 0;
    if (!partialPath.empty())
        unlink(partialPath.c_str());
    partialPath.clear();
}

#include "platform/recording/recording_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

struct Ending {
    std::string_view text;
    RecordingFormat format;
};

constexpr std::array<Ending, 4> endings{{
    {".mp4", RecordingFormat::mp4},
    {".mkv", RecordingFormat::mkv},
    {".webm", RecordingFormat::webm},
    {".cast", RecordingFormat::cast},
}};

bool endsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size())
        return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    return true;
}

}  // namespace

bool recordingFormatOf(std::string_view path, RecordingFormat& format)
{
    for (const Ending& ending : endings)
        if (endsWithIgnoringCase(path, ending.text)) {
            format = ending.format;
            return true;
        }
    return false;
}

std::string PartialFile::create()
{
    const std::filesystem::path target(targetPath);
    if (target.filename().empty())
        return "cannot write " + targetPath + ": not a file name";
    // A hidden name, so that a file browser does not offer the half file.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".partial-XXXXXX";
    std::string name = (target.parent_path() / hidden).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
        return "cannot write in " + directory + ": " + std::strerror(errno);
    }
    // mkstemp makes it private; the finished file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    partialPath = std::move(name);
    return {};
}

std::string PartialFile::commit()
{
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
    if (!partialPath.empty())
        unlink(partialPath.c_str());
    partialPath.clear();
}

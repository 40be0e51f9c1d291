/*
 * Turns a data file's name into a path, words the message when files are found nowhere, and reads
 * a whole file within a size limit. Lookup rests on pathExists and installedDataDirectory; reading
 * opens a DataFile with openDataFile, then fills a buffer through readAt. Failures come back as
 * text, and an empty string means success.
 */
#include "core/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/data_files_internal.h"

std::string dataFilePath(const char* name)
{
    return dataFilePath(name, installedDataDirectory());
}

std::string dataFilePath(const char* name, const std::string& installedDirectory)
{
    if (pathExists(name) || installedDirectory.empty())
        return name;
    std::string installed = installedDirectory + "/" + name;
    if (pathExists(installed))
        return installed;
    return name;
}

std::string missingDataFiles(std::initializer_list<const char*> names)
{
    std::string missing;
    for (const char* name : names)
        if (!pathExists(dataFilePath(name)))
            missing += (missing.empty() ? "" : " and ") + std::string(name);
    if (missing.empty())
        return {};
    // In UTF-8 on every system.
    std::error_code unknown;
    const std::u8string here = std::filesystem::current_path(unknown).u8string();
    std::string places = "the working directory (" + (here.empty() ? "." : std::string(here.begin(), here.end())) + ")";
    // An empty installed directory was not searched, so the message leaves it out.
    if (*installedDataDirectory())
        places += std::string(" and ") + installedDataDirectory();
    return "cannot find " + missing + ": looked in " + places;
}

std::string fileTooLarge(std::size_t limit)
{
    return "it is larger than the " + std::to_string(limit >> 20) + " MB allowed";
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
        // A full buffer must grow before the next read: a request for zero bytes would return 0
        // and pass for the end of the file.
        if (size == bytes.size()) {
            if (size > limit)
                return fileTooLarge(limit);
            // Growth stops one byte past the limit. With a limit of 100 and 60 bytes at opening,
            // the buffer goes from 61 to 101, and filling it proves the file too large.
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

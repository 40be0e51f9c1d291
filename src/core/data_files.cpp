#include "core/data_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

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

std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::strerror(errno);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return "read error";
    return {};
}

/*
 * Resolves data file names by existence alone, so an unreadable local file still hides the
 * installed copy.
 */
#include "shell/data_files.h"

#include <unistd.h>

std::string dataFilePath(const char* name)
{
    return dataFilePath(name, QUORVALENTI_DATA_DIR);
}

std::string dataFilePath(const char* name, const std::string& installedDirectory)
{
    // Without the empty test, "/" plus the name would be probed.
    if (access(name, F_OK) == 0 || installedDirectory.empty())
        return name;
    std::string installed = installedDirectory + "/" + name;
    if (access(installed.c_str(), F_OK) == 0)
        return installed;
    return name;
}

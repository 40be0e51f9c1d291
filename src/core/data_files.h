// Where the show finds its data files (the song, the mesh): in the working
// directory first, as it always has, then where they were installed with the
// program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The path to open for the data file `name`: `name` itself when the working
// directory holds it, else the installed copy when there is one, else `name`
// again, so that a failure names the file where the user would put it.
std::string dataFilePath(const char* name);

// The same with the installed data directory given.
std::string dataFilePath(const char* name, const std::string& installedDirectory);

// True when something exists at `path`, a name in UTF-8 (a Windows
// library taking it as ANSI would miss names the code page cannot spell).
bool pathExists(const std::string& path);

// Where the installed program keeps its data files.
const char* installedDataDirectory();

// One line naming those of `names` that are in no place dataFilePath looks
// in, and every place it looked; "" when all are there.
std::string missingDataFiles(std::initializer_list<const char*> names);

// A regular file open for reading; closed with the object.
class DataFile {
public:
    DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile();

    // Its size when it was opened.
    std::size_t size() const { return bytes; }

    // Up to `count` bytes from `offset` into `out`: how many were read, fewer
    // at the end of the file, or -1 on an error (errno tells which).
    long readAt(std::size_t offset, void* out, std::size_t count) const;

private:
    friend std::string openDataFile(const std::string& path, std::size_t limit, DataFile& file);
    int fd = -1;
    std::size_t bytes = 0;
};

// Opens the file at `path` for reading. Returns "" when it is open, else why
// not, in a few words. Only a regular file of at most `limit` bytes is
// opened: a FIFO that nobody writes to, a device or a directory is refused
// before anything is read from it, and so is a larger file.
std::string openDataFile(const std::string& path, std::size_t limit, DataFile& file);

// Reads the whole file at `path` into `bytes`. Returns "" when read, else
// why not, in a few words; only a file openDataFile opens is read.
std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit);

// A limit in whole megabytes, for openDataFile and readWholeFile.
constexpr std::size_t megabytes(std::size_t count)
{
    return count << 20;
}

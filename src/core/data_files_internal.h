// What the platform's half of data_files (data_files_posix.cpp,
// data_files_windows.cpp) shares with the rest.
#pragma once

#include <cstddef>
#include <string>

// Why a file over `limit` bytes is refused, in a few words.
std::string fileTooLarge(std::size_t limit);

// Where the show finds its data files (the song, the mesh): in the working
// directory first, as it always has, then where they were installed with the
// program.
#pragma once

#include <string>

// The path to open for the data file `name`: `name` itself when the working
// directory holds it, else the installed copy when there is one, else `name`
// again, so that a failure names the file where the user would put it.
std::string dataFilePath(const char* name);

// The same with the installed data directory given.
std::string dataFilePath(const char* name, const std::string& installedDirectory);

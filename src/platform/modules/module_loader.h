// The platform's half of opening a module: where its file is looked for and
// how it is opened. One file per platform, chosen by the build:
// modules_posix.cpp (dlopen). modules.cpp, the other half, knows which
// modules there are and checks their version.
#pragma once

#include <string>

// The entry `entry` of the module file `file` (named without the platform's
// ending), looked for beside the program, then where modules are installed.
// Only a regular file is opened. The module stays open for the process's
// life. Null, with `problem` saying why in a few words, when it cannot be had;
// `where` names the file opened, for what the caller says about it.
void* moduleEntry(const char* file, const char* entry, std::string& where, std::string& problem);

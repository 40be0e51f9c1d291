// The command line's words as the program reads them: UTF-8, the program's
// name first.
#pragma once

#include <span>

// The words main() was given in `argv`, where those are UTF-8 already. On
// Windows they are read again from the wide command line: the narrow argv
// there holds only what the ANSI code page can spell, and turns the rest
// into question marks.
std::span<const char* const> commandLine(int argc, char** argv);

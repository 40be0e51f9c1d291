/*
 * Splits the wide command line and converts each word to UTF-8, falling back to main's argv when
 * splitting fails.
 */
#include "platform/terminal/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/wide_text.h"

std::span<const char* const> commandLine(int argc, char** argv)
{
    // Kept for the process's life, as argv is.
    static std::vector<std::string> words;
    static std::vector<const char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {argv, static_cast<std::size_t>(argc)};
    for (int i = 0; i < count; ++i)
        words.push_back(utf8Text(wide[i]));
    LocalFree(wide);
    // Only once words is complete: growing it can move the strings and leave earlier pointers
    // dangling.
    for (const std::string& word : words)
        pointers.push_back(word.c_str());
    return pointers;
}

#include "program/messages.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "platform/terminal/standard_streams.h"

namespace {

// The loading dots leave the line they stand on open.
bool lineOpen = false;
bool said = false;

}  // namespace

void beginLoading()
{
    std::printf("\nQuorvalenti by Hexmoira\n");
    std::printf("\nloading\n");
    std::fflush(stdout);
}

void loadingDot()
{
    std::printf(".");
    std::fflush(stdout);
    lineOpen = true;
}

void say(const std::string& line)
{
    // Only when standard output and error share the terminal would the
    // message land on the loading line.
    if (isatty(STDERR_FILENO))
        endLoadingLine();
    std::fprintf(stderr, "quorvalenti: %s\n", line.c_str());
    said = true;
}

bool anythingSaid()
{
    return said;
}

std::string formatted(const char* format, ...)
{
    char line[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    return line;
}

void beginReport()
{
    // The report follows the dots on the same stream, a file or a terminal.
    if (lineOpen)
        std::printf("\n");
    lineOpen = false;
    std::printf("\n");
    std::fflush(stdout);
}

void endLoadingLine()
{
    // In a file the dots keep their line to themselves. A terminal that has
    // read nothing for a second (flow control, a frozen emulator) is not
    // waited for.
    if (!lineOpen || !isatty(STDOUT_FILENO))
        return;
    lineOpen = false;
    if (!standardOutputTakesLine(1000))
        return;
    std::printf("\n");
    std::fflush(stdout);
}

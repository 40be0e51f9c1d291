#include "program/messages.h"

#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>

#include "platform/process_signals.h"
#include "platform/terminal/standard_streams.h"

namespace {

// The loading dots leave the line they stand on open. Read by a signal
// handler too.
volatile std::sig_atomic_t lineOpen = 0;
bool errorMet = false;

// A signal that ends the program ends the loading line first, as every
// other ending does, unless the terminal takes nothing just now.
void endLineAtSignal()
{
    if (lineOpen && standardOutputTakesLine(0) && write(STDOUT_FILENO, "\n", 1) == 1)
        lineOpen = 0;
}

}  // namespace

void beginLoading()
{
    if (isatty(STDOUT_FILENO))
        atEndingSignal(endLineAtSignal);
    std::printf("\nQuorvalenti by Hexmoira\n");
    std::printf("\nloading\n");
    std::fflush(stdout);
}

void loadingDot()
{
    std::printf(".");
    std::fflush(stdout);
    lineOpen = 1;
}

void notice(const std::string& line)
{
    // Only when standard output and error share the terminal would the
    // message land on the loading line.
    if (isatty(STDERR_FILENO))
        endLoadingLine();
    writeText(stderr, "quorvalenti: " + line + "\n");
}

void say(const std::string& line)
{
    notice(line);
    errorMet = true;
}

bool errorSaid()
{
    return errorMet;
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
    lineOpen = 0;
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
    lineOpen = 0;
    if (!standardOutputTakesLine(1000))
        return;
    std::printf("\n");
    std::fflush(stdout);
}

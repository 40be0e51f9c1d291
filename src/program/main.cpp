// The entry point: the command line, then the start-up script.
#include <cstdio>
#include <span>
#include <string>

#include "platform/terminal/command_line.h"
#include "platform/terminal/standard_streams.h"
#include "program/messages.h"
#include "program/options.h"
#include "program/startup.h"

namespace {

// Parsing comes first and can fail, so a bad option gives status 1 even beside --help, and --help
// wins over --version.
int run(std::span<const char* const> words)
{
    Options options;
    std::string problem;
    if (!parseOptions(words, options, problem)) {
        say(problem);
        return 1;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    return runProgram(options);
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before run, which may already write usage text or a message.
    openStandardStreams();
    const int status = run(commandLine(argc, argv));
    // True needs both a failing status and a line passed to say(); a notice() leaves errorSaid()
    // false.
    endProgram(status != 0 && errorSaid());
    return status;
}

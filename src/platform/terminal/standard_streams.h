// Standard input, output and error as a long-lived program needs them.
#pragma once

#include <cstdio>
#include <string_view>

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that
// no file the program opens later (a recording) takes the place of
// standard error and receives its messages. Called first thing.
void openStandardStreams();

// True when standard output, a terminal, would take a line within
// `waitMs`: a terminal that reads nothing (flow control, a frozen
// emulator) is not waited for.
bool standardOutputTakesLine(int waitMs);

// Writes `text` (UTF-8) to `stream`, standard output or error, as what
// shows it can: a Windows console gets its characters whatever its code
// page; a file, a pipe, or a terminal elsewhere gets the bytes as they are.
void writeText(std::FILE* stream, std::string_view text);

// The last thing before the process ends; `failed`: an error that stopped
// the show, which it has reported (not a notice, not a quit by the user).
// A console window made for the program alone (Windows, started from
// Explorer) closes with it, so then the report waits for a key first;
// elsewhere nothing.
void endProgram(bool failed);

// Standard input, output and error as a long-lived program needs them.
#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that
// no file the program opens later (a recording) takes the place of
// standard error and receives its messages. Called first thing.
void openStandardStreams();

// True when standard output, a terminal, would take a line within
// `waitMs`: a terminal that reads nothing (flow control, a frozen
// emulator) is not waited for.
bool standardOutputTakesLine(int waitMs);

// The last thing before the process ends; `failed`: with an error it has
// reported. A console window made for the program alone (Windows, started
// from Explorer) closes with it, so then the report waits for a key first;
// elsewhere nothing.
void endProgram(bool failed);

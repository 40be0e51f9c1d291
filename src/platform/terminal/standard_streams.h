// Standard input, output and error as a long-lived program needs them.
#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that
// no file the program opens later (a recording) takes the place of
// standard error and receives its messages. Called first thing.
void openStandardStreams();

// The program's start-up script: what runs between reading the command line
// and the end of the show.
#pragma once

#include "program/options.h"

// Prints the banner and loads everything, then runs what the options ask
// for: the show on the terminal or in a window, the benchmark run or a
// screenshot. Returns
// the exit status.
int runProgram(const Options& options);

// Counts the heap allocations of the whole test program while counting is
// on: global operator new is replaced by a counting one.
#pragma once

void startCountingAllocations();
// The number of allocations since the start.
long stopCountingAllocations();

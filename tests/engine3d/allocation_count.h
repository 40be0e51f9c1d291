// Counts the heap allocations of the whole test program: global operator new
// is replaced by a counting one (in its own file, so that no other code is
// compiled beside the replacement).
#pragma once

long allocationCount();

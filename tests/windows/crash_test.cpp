// A program that takes the console over as the show does, shows a grid and
// then crashes: the unhandled-exception filter must give the console back,
// and the process must end with a failure status. wine_test.py runs it.
#include <windows.h>

#include "core/frame.h"
#include "platform/terminal/console.h"

int main()
{
    if (!openConsole())
        return 2;
    holdConsoleInput();
    setupConsole();
    setShowTitle();
    CellGrid grid;
    grid.fill(0x1EB1);  // yellow on blue, the medium shade
    presentCells(grid, FrameBuffer{});
    Sleep(3000);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

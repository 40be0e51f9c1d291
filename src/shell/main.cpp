// Start-up, main loop and shutdown.
#include <cstdio>

#include "scenes/timeline.h"
#include "shell/frame.h"
#include "shell/music.h"
#include "shell/trig_tables.h"

int main()
{
    std::printf("\nQuorvalenti by Hexmoira\n");
    std::printf("\nloading\n");
    buildTrigTables();
    for (int i = 0; i < 7; ++i)
        std::printf(".");
    std::fflush(stdout);
    if (!startSound())
        return 1;
    startPlayback();
    runFrame();
    shutdownSound();
    return 0;
}

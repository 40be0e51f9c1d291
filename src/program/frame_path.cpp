#include "program/frame_path.h"

#include "core/frame.h"
#include "scenes/timeline.h"

bool runFrame(float ticks, CellMode mode, StageTimer* timer)
{
    if (drawMoment(ticks, timer))
        return true;
    frameToCells(frameBuffer, mode, cellGrid, timer);
    return false;
}

/*
 * Chains scene drawing and cell conversion through the shared frameBuffer and cellGrid.
 */
#include "program/frame_path.h"

#include "core/frame.h"
#include "scenes/timeline.h"

bool runFrame(float ticks, CellMode mode, StageTimer* timer, FrameBuffer* drawn)
{
    // Returning here also leaves `drawn` with its earlier contents.
    if (drawMoment(ticks, timer))
        return true;
    if (drawn)
        *drawn = frameBuffer;
    frameToCells(frameBuffer, mode, cellGrid, timer);
    return false;
}

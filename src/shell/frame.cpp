/*
 * Defines the frame, depth and cell buffers that drawing and conversion share.
 */
#include "shell/frame.h"

FrameBuffer frameBuffer;
DepthBuffer depthBuffer;
CellGrid cellGrid;
FrameBuffer barFrameCopy;
bool useColour = true;

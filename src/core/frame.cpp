/*
 * Defines the shared frame, depth and cell buffers, zeroed at start-up.
 */
#include "core/frame.h"

FrameBuffer frameBuffer;
DepthBuffer depthBuffer;
CellGrid cellGrid;

#include "shell/frame.h"

FrameBuffer frameBuffer;
DepthBuffer depthBuffer;
CellGrid cellGrid;
bool useColour = true;

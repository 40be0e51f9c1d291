// Rotation and perspective projection of a mesh's vertices.
#pragma once

#include "engine3d/mesh.h"

// Rotates every vertex of every object by angleC in the x-y plane, then angleB
// in x-z, then angleA in y-z (trig table indices, masked with 1023), moves it
// cameraDistance away from the viewer and projects it with a focal factor of
// 256 about (centreX, centreY). Writes screenX, screenY and depth.
// A vertex exactly on the camera plane gets depth 0 (so no triangle through
// it is drawn) and lands on the centre.
// Depth, column and row are truncated toward zero, the quotient before it is
// taken from the centre. A value beyond the int range (a vertex far away, or
// near or behind the camera plane) becomes the nearer end of that range; the
// normals and the rasterizers take any int.
void projectMesh(Mesh& mesh, int angleA, int angleB, int angleC, int centreX, int centreY,
                 int cameraDistance);

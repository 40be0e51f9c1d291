// Rotation and perspective projection of a mesh's vertices.
#pragma once

#include "engine3d/mesh.h"

// Rotates every vertex of every object by angleC in the x-y plane, then angleB
// in x-z, then angleA in y-z (trig table indices, masked with 1023), moves it
// cameraDistance away from the viewer and projects it with a focal factor of
// 256 about (centreX, centreY). Writes screenX, screenY and depth.
// A vertex exactly on the camera plane gets depth 0 (so no triangle through
// it is drawn) and lands on the centre.
// Whatever the model coordinates, every column and row lies within 4096 of
// the centre and every depth within -16384..16383, what the normals and the
// rasterizers' 16.16 arithmetic hold when the centre lies within -4095..4095:
// a vertex that would project further out (near or behind the camera plane,
// or far away) is pulled in to those bounds.
void projectMesh(Mesh& mesh, int angleA, int angleB, int angleC, int centreX, int centreY,
                 int cameraDistance);

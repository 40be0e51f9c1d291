// The mesh scene: the mesh read from "vor_lek.3DS.ork", environment-mapped
// with the built-in texture, spinning about three axes and faded in from black.
#pragma once

#include "core/frame.h"
#include "engine3d/mesh.h"

#include <string>

constexpr const char* meshFileName = "vor_lek.3DS.ork";

// Reads the mesh file and gives its first material the built-in texture.
// Returns "" when loaded, else one line naming the file and what is wrong:
// what the reader refuses, or a mesh without a triangle to draw (none whose
// corners are off one line). On failure sceneMesh is left as it was.
std::string loadMeshScene();
void meshScene(FrameBuffer& frame, DepthBuffer& depth, float ticks);

extern Mesh sceneMesh;
extern float meshAngle;  // grows by 3 per tick, never reset
extern float meshFade;   // darkening after drawing, falls by 7 per tick, unclamped

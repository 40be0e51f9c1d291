// The mesh scene: the mesh read from "vor_lek.3DS.ork", environment-mapped
// with the built-in texture, spinning about three axes and faded in from black.
#pragma once

#include "engine3d/mesh.h"
#include "shell/frame.h"

// Reads the mesh file and gives its first material the built-in texture.
// False when the mesh file cannot be read; the reader has said why.
bool loadMeshScene();
void meshScene(FrameBuffer& frame, DepthBuffer& depth, float ticks);

extern Mesh sceneMesh;
extern float meshAngle;  // grows by 3 per tick, never reset
extern float meshFade;   // darkening after drawing, falls by 7 per tick, unclamped

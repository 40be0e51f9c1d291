// Draws a projected mesh.
#pragma once

#include "core/frame.h"
#include "engine3d/mesh.h"

// Draws every visible triangle of every object, objects and triangles in
// order. With useTexture each triangle is mapped with its material's texture
// at the vertices' u, v; an object without a texture (plain, unmatched, or a
// material with none attached) and every triangle when useTexture is false
// are filled with one colour: faceShade times each weight, capped at 255.
// Run after projectMesh (and computeEnvCoords) in the same frame.
void renderMesh(const Mesh& mesh, FrameBuffer& frame, DepthBuffer& depth, float redWeight,
                float greenWeight, float blueWeight, bool useTexture);

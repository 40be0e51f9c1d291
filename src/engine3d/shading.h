// Normals, environment coordinates, visibility and face shading, all taken in
// projected space: a point is (screen column, screen row, depth), mixed as
// they are, recomputed every frame from the current projection.
#pragma once

#include <cstdint>

#include "engine3d/mesh.h"

struct Normal {
    std::int64_t x, y, z;  // column, row and depth components
};

// The cross product (B - A) x (C - A) of a triangle's projected corners,
// exact in 64 bits while every edge spans less than 2^31 in each coordinate,
// as every triangle of the show does by far. Longer edges, which only corners
// toward opposite ends of the int range make, are halved first so that the
// products still fit; the normal keeps its direction closely.
Normal faceNormal(int columnA, int rowA, int depthA, int columnB, int rowB, int depthB,
                  int columnC, int rowC, int depthC);

// Environment-mapping coordinates: every vertex that belongs to a triangle gets
// u, v in 0..64 from the mean normal of its triangles, so the texture slides
// over the object as it turns. Run after projectMesh, before drawing. Needs the
// object's vertex-face lists (buildVertexFaces); does nothing for a plain
// object, which has no u and v.
void computeEnvCoords(MeshObject& object);

// Whether a projected triangle is drawn: its corners run clockwise on screen
// (or it is degenerate), all three depths are negative, and it is not wholly
// left of or above the frame, nor wholly beyond column 511 or row 255.
bool faceVisible(int columnA, int rowA, int depthA, int columnB, int rowB, int depthB,
                 int columnC, int rowC, int depthC);

// The flat intensity of face `face` of object `object`: 255 for a triangle in
// the screen plane, falling toward 0 as it turns edge-on; -255..255 in
// general, 0..255 for every triangle faceVisible accepts.
int faceShade(const Mesh& mesh, int object, int face);

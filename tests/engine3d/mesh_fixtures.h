// Meshes and reference computations shared by the engine's tests and benchmark.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine3d/mesh.h"

// A textured torus about the z axis (tube radius 30 round a centre circle of
// radius 70) in the mesh file format: rings x sides vertices and twice as
// many triangles, wound so that the faces toward the viewer pass the facing
// test. One material, "1 chrome", matched by the object.
std::string torusMeshText(int rings, int sides);

// An object whose projection is given directly: one (column, row, depth) per
// vertex. Model coordinates are zero; u, v are zero when textured.
MeshObject projectedObject(const std::vector<std::array<int, 3>>& points,
                           const std::vector<std::array<int, 3>>& faces, bool textured);

// The environment coordinates computed the plain way: every triangle is
// scanned for every vertex.
void computeEnvCoordsByScan(MeshObject& object);

#include "engine3d/shading.h"

#include <cmath>
#include <cstdint>

namespace {

Normal projectedFaceNormal(const MeshObject& object, int face)
{
    const int a = object.faceA[face];
    const int b = object.faceB[face];
    const int c = object.faceC[face];
    return faceNormal(object.screenX[a], object.screenY[a], object.depth[a],
                      object.screenX[b], object.screenY[b], object.depth[b],
                      object.screenX[c], object.screenY[c], object.depth[c]);
}

}  // namespace

Normal faceNormal(int columnA, int rowA, int depthA, int columnB, int rowB, int depthB,
                  int columnC, int rowC, int depthC)
{
    const int bColumn = columnB - columnA;
    const int bRow = rowB - rowA;
    const int bDepth = depthB - depthA;
    const int cColumn = columnC - columnA;
    const int cRow = rowC - rowA;
    const int cDepth = depthC - depthA;
    return {bRow * cDepth - bDepth * cRow,
            bDepth * cColumn - bColumn * cDepth,
            bColumn * cRow - bRow * cColumn};
}

void computeEnvCoords(MeshObject& object)
{
    if (!object.textured) {
        return;
    }
    for (int i = 0; i < object.vertexCount(); ++i) {
        const int first = object.vertexFaceStart[i];
        const int last = object.vertexFaceStart[i + 1];
        if (first == last) {
            continue;  // a vertex of no triangle keeps its u and v
        }
        // Float sums, added in triangle order: the coordinates depend on
        // the rounding of exactly this sequence of additions.
        float sumX = 0.0f;
        float sumY = 0.0f;
        float sumZ = 0.0f;
        for (int k = first; k < last; ++k) {
            const Normal normal = projectedFaceNormal(object, object.vertexFaces[k]);
            sumX += static_cast<float>(normal.x);
            sumY += static_cast<float>(normal.y);
            sumZ += static_cast<float>(normal.z);
        }
        const int count = last - first;
        const float meanX = sumX / static_cast<float>(count);
        const float meanY = sumY / static_cast<float>(count);
        const float meanZ = sumZ / static_cast<float>(count);
        double length = std::sqrt(static_cast<double>(meanX) * meanX +
                                  static_cast<double>(meanY) * meanY +
                                  static_cast<double>(meanZ) * meanZ);
        if (length == 0.0) {
            length = 1.0;  // normals that cancel out face the viewer: (32, 32)
        }
        object.u[i] = static_cast<int>(meanX / length * 32 + 32);
        object.v[i] = static_cast<int>(meanY / length * 32 + 32);
    }
}

bool faceVisible(int columnA, int rowA, int depthA, int columnB, int rowB, int depthB,
                 int columnC, int rowC, int depthC)
{
    // Clockwise on screen (rows grow downward), or degenerate.
    const int facing = (columnB - columnA) * (rowC - rowA) - (rowB - rowA) * (columnC - columnA);
    if (facing < 0) {
        return false;
    }
    if (depthA >= 0 || depthB >= 0 || depthC >= 0) {
        return false;
    }
    // Generous bounds, far outside the 80x50 frame: the rasterizers clip.
    if ((columnA < 0 && columnB < 0 && columnC < 0) ||
        (columnA > 511 && columnB > 511 && columnC > 511)) {
        return false;
    }
    if ((rowA < 0 && rowB < 0 && rowC < 0) || (rowA > 255 && rowB > 255 && rowC > 255)) {
        return false;
    }
    return true;
}

int faceShade(const Mesh& mesh, int object, int face)
{
    const Normal normal = projectedFaceNormal(mesh.objects[object], face);
    // The squared length is formed in 64 bits: large triangles overflow 32.
    const std::int64_t squared = std::int64_t{normal.x} * normal.x +
                                 std::int64_t{normal.y} * normal.y +
                                 std::int64_t{normal.z} * normal.z;
    double length = std::sqrt(static_cast<double>(squared));
    if (length == 0.0) {
        length = 1.0;
    }
    return static_cast<int>(255.0 * normal.z / length);
}

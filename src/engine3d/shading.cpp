#include "engine3d/shading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// Within -16384..16383 every span is below 2^15 and every product of two
// below 2^30, so the normal is exact in 32 bits, as for every object of the
// show; the environment mapping, run every frame, takes that road where it can.
constexpr int narrowLowest = -16384;
constexpr int narrowHighest = 16383;

bool narrowObject(const MeshObject& object)
{
    int lowest = 0;
    int highest = 0;
    for (const std::vector<int>* coordinates : {&object.screenX, &object.screenY, &object.depth}) {
        for (const int value : *coordinates) {
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    return lowest >= narrowLowest && highest <= narrowHighest;
}

struct NarrowNormal {
    int x, y, z;
};

NarrowNormal narrowFaceNormal(const MeshObject& object, int face)
{
    const int a = object.faceA[face];
    const int b = object.faceB[face];
    const int c = object.faceC[face];
    const int bColumn = object.screenX[b] - object.screenX[a];
    const int bRow = object.screenY[b] - object.screenY[a];
    const int bDepth = object.depth[b] - object.depth[a];
    const int cColumn = object.screenX[c] - object.screenX[a];
    const int cRow = object.screenY[c] - object.screenY[a];
    const int cDepth = object.depth[c] - object.depth[a];
    return {bRow * cDepth - bDepth * cRow, bDepth * cColumn - bColumn * cDepth,
            bColumn * cRow - bRow * cColumn};
}

template <typename FaceNormal>
void envCoords(MeshObject& object, FaceNormal normalOf)
{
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
            const auto normal = normalOf(object, object.vertexFaces[k]);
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

}  // namespace

Normal faceNormal(int columnA, int rowA, int depthA, int columnB, int rowB, int depthB,
                  int columnC, int rowC, int depthC)
{
    std::int64_t bColumn = std::int64_t{columnB} - columnA;
    std::int64_t bRow = std::int64_t{rowB} - rowA;
    std::int64_t bDepth = std::int64_t{depthB} - depthA;
    std::int64_t cColumn = std::int64_t{columnC} - columnA;
    std::int64_t cRow = std::int64_t{rowC} - rowA;
    std::int64_t cDepth = std::int64_t{depthC} - depthA;
    // Two products of spans below 2^31 differ by less than 2^63.
    constexpr std::int64_t longestSpan = std::numeric_limits<std::int32_t>::max();
    const auto tooLong = [](std::int64_t span) { return span > longestSpan || span < -longestSpan; };
    if (tooLong(bColumn) || tooLong(bRow) || tooLong(bDepth) || tooLong(cColumn) || tooLong(cRow) ||
        tooLong(cDepth)) {
        for (std::int64_t* span : {&bColumn, &bRow, &bDepth, &cColumn, &cRow, &cDepth}) {
            *span /= 2;
        }
    }
    return {bRow * cDepth - bDepth * cRow,
            bDepth * cColumn - bColumn * cDepth,
            bColumn * cRow - bRow * cColumn};
}

void computeEnvCoords(MeshObject& object)
{
    if (!object.textured) {
        return;
    }
    if (narrowObject(object)) {
        envCoords(object, narrowFaceNormal);
    } else {
        envCoords(object, projectedFaceNormal);
    }
}

bool faceVisible(int columnA, int rowA, int depthA, int columnB, int rowB, int depthB,
                 int columnC, int rowC, int depthC)
{
    // Clockwise on screen (rows grow downward), or degenerate: the normal's
    // depth component, exact for any corners but the farthest apart.
    const Normal normal = faceNormal(columnA, rowA, depthA, columnB, rowB, depthB, columnC, rowC, depthC);
    if (normal.z < 0) {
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
    // The squared length in double: exact for every triangle of the show,
    // and beyond 64 bits for the largest normals.
    const double x = static_cast<double>(normal.x);
    const double y = static_cast<double>(normal.y);
    const double z = static_cast<double>(normal.z);
    double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) {
        length = 1.0;
    }
    return static_cast<int>(255.0 * z / length);
}

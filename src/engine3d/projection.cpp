#include "engine3d/projection.h"

#include <algorithm>

#include "core/trig_tables.h"

namespace {

// Beyond these a vertex is pulled in, still in float, before it becomes an
// int: what projects further out lies near or behind the camera plane, and
// the drawing arithmetic could not hold it.
constexpr float largestOffset = 4096.0f;
constexpr float nearestDepth = 16383.0f;
constexpr float farthestDepth = -16384.0f;

}  // namespace

void projectMesh(Mesh& mesh, int angleA, int angleB, int angleC, int centreX, int centreY,
                 int cameraDistance)
{
    const float sinA = sinTable[angleA & trigMask];
    const float cosA = cosTable[angleA & trigMask];
    const float sinB = sinTable[angleB & trigMask];
    const float cosB = cosTable[angleB & trigMask];
    const float sinC = sinTable[angleC & trigMask];
    const float cosC = cosTable[angleC & trigMask];

    // Single precision throughout: the spin and the rounding of every screen
    // position follow from float arithmetic on the float tables.
    for (MeshObject& object : mesh.objects) {
        for (int i = 0; i < object.vertexCount(); ++i) {
            const float x = static_cast<float>(object.x[i]);
            const float y = static_cast<float>(object.y[i]);
            const float z = static_cast<float>(object.z[i]);

            const float x1 = x * cosC - y * sinC;
            const float y1 = x * sinC + y * cosC;
            const float x2 = x1 * cosB - z * sinB;
            const float z1 = x1 * sinB + z * cosB;
            const float y2 = y1 * cosA - z1 * sinA;
            const float z2 = y1 * sinA + z1 * cosA;
            const float zc = z2 - static_cast<float>(cameraDistance);

            object.depth[i] = static_cast<int>(std::clamp(zc, farthestDepth, nearestDepth));
            if (zc == 0.0f) {
                // On the camera plane there is no projection; depth 0 keeps
                // every triangle through this vertex from being drawn.
                object.screenX[i] = centreX;
                object.screenY[i] = centreY;
                continue;
            }
            // The quotient is truncated before it is taken from the centre.
            const float offsetX = std::clamp(x2 * -256.0f / zc, -largestOffset, largestOffset);
            const float offsetY = std::clamp(y2 * -256.0f / zc, -largestOffset, largestOffset);
            object.screenX[i] = centreX - static_cast<int>(offsetX);
            object.screenY[i] = centreY - static_cast<int>(offsetY);
        }
    }
}

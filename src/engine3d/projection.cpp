#include "engine3d/projection.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/trig_tables.h"

namespace {

// Truncation toward zero, into 64 bits: the float is first held within 2^40,
// which keeps the conversion defined and leaves exact every value an int can
// hold, and its difference from an int centre.
constexpr float truncationReach = 1099511627776.0f;  // 2^40

std::int64_t truncated(float value)
{
    return static_cast<std::int64_t>(std::clamp(value, -truncationReach, truncationReach));
}

// A vertex far away, or near or behind the camera plane, can project beyond
// the int range: it gets the nearer end of that range.
int saturated(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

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

            object.depth[i] = saturated(truncated(zc));
            if (zc == 0.0f) {
                // On the camera plane there is no projection; depth 0 keeps
                // every triangle through this vertex from being drawn.
                object.screenX[i] = centreX;
                object.screenY[i] = centreY;
                continue;
            }
            // The quotient is truncated before it is taken from the centre.
            object.screenX[i] = saturated(centreX - truncated(x2 * -256.0f / zc));
            object.screenY[i] = saturated(centreY - truncated(y2 * -256.0f / zc));
        }
    }
}

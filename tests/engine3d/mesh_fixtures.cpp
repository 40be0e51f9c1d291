/*
 * Builds test meshes in two ways and computes reference environment coordinates. The torus is
 * produced as text, so a test passes it through the mesh reader before use, while the other
 * builder fills an object's projected arrays straight from lists and needs no projection. The
 * reference function works on an object whose screen, depth and face arrays are filled and whose u
 * and v are already sized, and overwrites u and v in place.
 */
#include "mesh_fixtures.h"

#include <cmath>
#include <numbers>
#include <type_traits>

std::string torusMeshText(int rings, int sides)
{
    constexpr double centreRadius = 70;
    constexpr double tubeRadius = 30;
    std::string text;
    const auto line = [&text](const auto& item) {
        // Numbers go through std::to_string, since appending an int to a string would add a single
        // character.
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(item)>>) {
            text += std::to_string(item);
        } else {
            text += item;
        }
        text += '\n';
    };
    // Wraps both indices so that the last ring and side join the first: with 40 rings and 25
    // sides, ring 40, side 25 is vertex 0, and ring 39, side 24 is vertex 999.
    const auto vertex = [sides, rings](int ring, int side) {
        return (ring % rings) * sides + side % sides;
    };

    line(1);  // objects
    line(1);  // materials
    line("1 chrome");
    line(10);
    line(20);
    line(30);
    line("chrome.pcx");

    line(rings * sides);
    for (int ring = 0; ring < rings; ++ring) {
        const double theta = 2 * std::numbers::pi * ring / rings;
        for (int side = 0; side < sides; ++side) {
            const double phi = 2 * std::numbers::pi * side / sides;
            const double radius = centreRadius + tubeRadius * std::cos(phi);
            line(static_cast<int>(std::lround(radius * std::cos(theta))));
            line(static_cast<int>(std::lround(radius * std::sin(theta))));
            line(static_cast<int>(std::lround(tubeRadius * std::sin(phi))));
        }
    }
    line("o");
    for (int ring = 0; ring < rings; ++ring) {
        for (int side = 0; side < sides; ++side) {
            // Multiplying before dividing keeps the fraction, and the result stays below 256: ring
            // 39 of 40 gives 9984 / 40 = 249.
            line(ring * 256 / rings);
            line(side * 256 / sides);
        }
    }
    // (B - A) x (C - A) points out of the tube: seen from outside the
    // corners run clockwise on screen.
    line(2 * rings * sides);
    for (int ring = 0; ring < rings; ++ring) {
        for (int side = 0; side < sides; ++side) {
            const int a = vertex(ring, side);
            const int b = vertex(ring + 1, side);
            const int c = vertex(ring + 1, side + 1);
            const int d = vertex(ring, side + 1);
            // The quad is split along a-c into two triangles of the same winding.
            for (int corner : {a, b, c, a, c, d}) {
                line(corner);
            }
        }
    }
    line("1");
    return text;
}

MeshObject projectedObject(const std::vector<std::array<int, 3>>& points,
                           const std::vector<std::array<int, 3>>& faces, bool textured)
{
    MeshObject object;
    const std::size_t count = points.size();
    object.x.assign(count, 0);
    object.y.assign(count, 0);
    object.z.assign(count, 0);
    for (const auto& point : points) {
        object.screenX.push_back(point[0]);
        object.screenY.push_back(point[1]);
        object.depth.push_back(point[2]);
    }
    for (const auto& face : faces) {
        object.faceA.push_back(face[0]);
        object.faceB.push_back(face[1]);
        object.faceC.push_back(face[2]);
    }
    object.textured = textured;
    if (textured) {
        object.u.assign(count, 0);
        object.v.assign(count, 0);
    }
    // Comes last because the triangle lists per vertex are derived from the faces filled in above.
    buildVertexFaces(object);
    return object;
}

void computeEnvCoordsByScan(MeshObject& object)
{
    for (int i = 0; i < object.vertexCount(); ++i) {
        float sumX = 0.0f;
        float sumY = 0.0f;
        float sumZ = 0.0f;
        int count = 0;
        for (int j = 0; j < object.faceCount(); ++j) {
            const int a = object.faceA[j];
            const int b = object.faceB[j];
            const int c = object.faceC[j];
            if (a != i && b != i && c != i) {
                continue;
            }
            const int columnB = object.screenX[b] - object.screenX[a];
            const int rowB = object.screenY[b] - object.screenY[a];
            const int depthB = object.depth[b] - object.depth[a];
            const int columnC = object.screenX[c] - object.screenX[a];
            const int rowC = object.screenY[c] - object.screenY[a];
            const int depthC = object.depth[c] - object.depth[a];
            // The cross product of the two edges is summed at its full length, so larger triangles
            // weigh more in the mean.
            sumX += static_cast<float>(rowB * depthC - depthB * rowC);
            sumY += static_cast<float>(depthB * columnC - columnB * depthC);
            sumZ += static_cast<float>(columnB * rowC - rowB * columnC);
            ++count;
        }
        // A vertex that belongs to no triangle keeps the u and v it had.
        if (count == 0) {
            continue;
        }
        const float meanX = sumX / static_cast<float>(count);
        const float meanY = sumY / static_cast<float>(count);
        const float meanZ = sumZ / static_cast<float>(count);
        double length = std::sqrt(static_cast<double>(meanX) * meanX +
                                  static_cast<double>(meanY) * meanY +
                                  static_cast<double>(meanZ) * meanZ);
        // Triangles without area, or normals that cancel out, give length 0; dividing by 1 instead
        // puts the vertex at 32, 32.
        if (length == 0.0) {
            length = 1.0;
        }
        // Maps -1..1 to 0..64 and drops the fraction: a mean of (3, 4, 0) has length 5, so u is
        // 0.6 * 32 + 32 = 51.2, stored as 51, and v is 57.6, stored as 57.
        object.u[i] = static_cast<int>(meanX / length * 32 + 32);
        object.v[i] = static_cast<int>(meanY / length * 32 + 32);
    }
}

#include "scenes/mesh_scene.h"

#include <array>
#include <utility>

#include "core/data_files.h"
#include "core/trig_tables.h"
#include "engine3d/projection.h"
#include "engine3d/renderer.h"
#include "engine3d/shading.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"

Mesh sceneMesh;
float meshAngle = 0.0f;
float meshFade = 255.0f;

namespace {

constexpr int cameraDistance = 1000;

Image meshTexture;  // 256x256, the environment map of the first material

// A triangle whose corners do not all lie on one line. Differences of int
// coordinates fit 33 bits; their products are compared in double, which
// at worst takes a triangle a few units from a line for a line.
bool drawable(const MeshObject& object, int face)
{
    const int a = object.faceA[face];
    const int b = object.faceB[face];
    const int c = object.faceC[face];
    const auto edge = [&object, a](int to) {
        return std::array<double, 3>{static_cast<double>(object.x[to]) - object.x[a],
                                     static_cast<double>(object.y[to]) - object.y[a],
                                     static_cast<double>(object.z[to]) - object.z[a]};
    };
    const auto [bx, by, bz] = edge(b);
    const auto [cx, cy, cz] = edge(c);
    return by * cz != bz * cy || bz * cx != bx * cz || bx * cy != by * cx;
}

bool hasDrawableTriangle(const Mesh& mesh)
{
    for (const MeshObject& object : mesh.objects)
        for (int j = 0; j < object.faceCount(); ++j)
            if (drawable(object, j))
                return true;
    return false;
}

}  // namespace

std::string loadMeshScene()
{
    const std::string path = dataFilePath(meshFileName);
    Mesh mesh;
    const MeshLoadResult loaded = loadMesh(mesh, path.c_str());
    if (!loaded)
        return loaded.message;
    // The scene is the mesh: a file that reads well but holds nothing to
    // draw would leave a blank scene where the show expects one.
    if (!hasDrawableTriangle(mesh))
        return path + ": no triangle to draw (none whose corners are off one line)";
    sceneMesh = std::move(mesh);
    meshTexture = decodePcx(meshTexturePcx);
    // Only the first material is textured; objects of any other are drawn flat.
    if (sceneMesh.materialCount() > 0)
        sceneMesh.materials[0].texture = meshTexture;
    return {};
}

void meshScene(FrameBuffer& frame, DepthBuffer& depth, float ticks)
{
    meshAngle = static_cast<float>(meshAngle + ticks * 3.0);
    frame.fill(0);
    depth.fill(INT32_MIN);

    // One step of a turns the y-z rotation by 1/1024 of a turn, the x-z one
    // at half and the x-y one at twice that rate.
    const int a = static_cast<int>(meshAngle);
    projectMesh(sceneMesh, a & trigMask, (a >> 1) & trigMask, (a & 511) * 2, 40, 25, cameraDistance);
    // Only the first object is environment-mapped; any other keeps its own u, v.
    if (sceneMesh.objectCount() > 0)
        computeEnvCoords(sceneMesh.objects[0]);
    renderMesh(sceneMesh, frame, depth, 0.5f, 1.0f, 0.5f, true);

    // The level is not clamped: once below 0 the darkening does nothing.
    darkenFrame(frame, static_cast<int>(meshFade));
    meshFade = static_cast<float>(meshFade - ticks * 7.0);
}

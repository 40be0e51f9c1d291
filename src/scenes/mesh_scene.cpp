#include "scenes/mesh_scene.h"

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

constexpr const char* meshFileName = "vor_lek.3DS.ork";
constexpr int cameraDistance = 1000;

Image meshTexture;  // 256x256, the environment map of the first material

}  // namespace

std::string loadMeshScene()
{
    const MeshLoadResult loaded = loadMesh(sceneMesh, dataFilePath(meshFileName).c_str());
    if (!loaded)
        return loaded.message;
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

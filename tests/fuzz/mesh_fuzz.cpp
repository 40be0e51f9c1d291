// Feeds arbitrary bytes to the mesh reader as a whole mesh file. A mesh it
// accepts must be safe to draw: every array sized for its object, every face
// index inside it, the material valid or noMaterial. Each accepted mesh is
// then projected as the mesh scene projects it, from its model coordinates
// as read (any int), once from the scene's camera distance and once from
// right beside the camera, at angles the input picks, and environment-mapped
// and drawn on both paths each time.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "core/trig_tables.h"
#include "engine3d/mesh.h"
#include "engine3d/projection.h"
#include "engine3d/rasterizer.h"
#include "engine3d/renderer.h"
#include "engine3d/shading.h"

namespace {

void require(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

void checkObject(const Mesh& mesh, const MeshObject& object)
{
    const std::size_t vertices = object.x.size();
    for (const std::vector<int>* array : {&object.y, &object.z, &object.screenX, &object.screenY,
                                          &object.depth}) {
        require(array->size() == vertices);
    }
    require(object.u.size() == (object.textured ? vertices : 0));
    require(object.v.size() == object.u.size());
    for (std::size_t i = 0; i < object.u.size(); ++i) {
        require(object.u[i] >= 0 && object.u[i] <= 255 && object.v[i] >= 0 && object.v[i] <= 255);
    }
    const std::size_t faces = object.faceA.size();
    require(object.faceB.size() == faces && object.faceC.size() == faces);
    for (const std::vector<int>* corners : {&object.faceA, &object.faceB, &object.faceC}) {
        for (int vertex : *corners) {
            require(vertex >= 0 && static_cast<std::size_t>(vertex) < vertices);
        }
    }
    require(object.material == noMaterial ||
            (object.textured && object.material >= 0 && object.material < mesh.materialCount()));
    require(object.vertexFaceStart.size() == vertices + 1);
    require(object.vertexFaces.size() == static_cast<std::size_t>(object.vertexFaceStart.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint32_t> texture(textureSide * textureSide, 0x336699);
    static FrameBuffer frame;
    static DepthBuffer depth;
    static const bool tablesBuilt = (buildTrigTables(), true);
    (void)tablesBuilt;

    Mesh mesh;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!loadMeshText(mesh, text, "fuzz")) {
        return 0;
    }
    for (const Material& material : mesh.materials) {
        require(material.name.size() < 100 && material.textureName.size() < 100);
    }
    for (Material& material : mesh.materials) {
        material.texture = texture;
    }
    for (const MeshObject& object : mesh.objects) {
        checkObject(mesh, object);
    }
    const int angle = size > 2 ? data[size - 1] << 8 | data[size - 2] : 0;
    for (const int cameraDistance : {1000, 1}) {
        projectMesh(mesh, angle, angle >> 1, angle * 2, 40, 25, cameraDistance);
        for (MeshObject& object : mesh.objects) {
            computeEnvCoords(object);
        }
        frame.fill(0);
        depth.fill(static_cast<std::int32_t>(0x80000000));
        renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, true);
        renderMesh(mesh, frame, depth, 2.0f, 1.0f, 0.0f, false);
    }
    return 0;
}

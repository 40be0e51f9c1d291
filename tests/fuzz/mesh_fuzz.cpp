// Feeds arbitrary bytes to the mesh reader as a whole mesh file. A mesh it
// accepts must be safe to draw: every array sized for its object, every face
// index inside it, the material valid or noMaterial. Each accepted mesh is
// then environment-mapped and drawn on both paths, with its model
// coordinates folded into projections inside the range the rasterizers take.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "engine3d/mesh.h"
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
    for (MeshObject& object : mesh.objects) {
        checkObject(mesh, object);
        for (int i = 0; i < object.vertexCount(); ++i) {
            object.screenX[i] = (object.x[i] & 127) - 24;
            object.screenY[i] = (object.y[i] & 63) - 7;
            object.depth[i] = -1 - (object.z[i] & 2047);
        }
        computeEnvCoords(object);
    }
    frame.fill(0);
    depth.fill(static_cast<std::int32_t>(0x80000000));
    renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, true);
    renderMesh(mesh, frame, depth, 2.0f, 1.0f, 0.0f, false);
    return 0;
}

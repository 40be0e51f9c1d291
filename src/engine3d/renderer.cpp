/*
 * Turns the projected vertices of a mesh into triangles in the frame and depth buffers. For each
 * object a texture is looked up once; each face then passes the visibility test and goes to the
 * textured or the flat filler. The mesh is only read, so the screen positions, depths and u, v
 * must already be those of this frame.
 */
#include "engine3d/renderer.h"

#include <algorithm>
#include <cstdint>

#include "engine3d/rasterizer.h"
#include "engine3d/shading.h"

namespace {

// The texture an object is mapped with, or an empty span when it has none:
// a plain object, one whose material line matched no material, or one whose
// material has no 256x256 texture attached.
std::span<const std::uint32_t> objectTexture(const Mesh& mesh, const MeshObject& object)
{
    // noMaterial is -1, so the range test must come before materials is indexed.
    if (!object.textured || object.material < 0 || object.material >= mesh.materialCount()) {
        return {};
    }
    const std::span<const std::uint32_t> texture = mesh.materials[object.material].texture;
    // The exact size is what makes the fixed-size view taken in renderMesh valid.
    if (texture.size() != TextureView::extent) {
        return {};
    }
    return texture;
}

int channel(int intensity, float weight)
{
    // The product is cut toward zero: 255 at weight 0.5 gives 127. Only the top is capped, so
    // weights must not be negative.
    return std::min(static_cast<int>(intensity * static_cast<double>(weight)), 255);
}

// Red sits in the low byte: shade 200 with weights 1, 0.5 and 0.25 gives 200, 100 and 50, packed
// as 0x3264C8.
std::uint32_t flatColour(int shade, float redWeight, float greenWeight, float blueWeight)
{
    const int intensity = std::clamp(shade, 0, 255);
    return static_cast<std::uint32_t>(channel(intensity, redWeight) |
                                      channel(intensity, greenWeight) << 8 |
                                      channel(intensity, blueWeight) << 16);
}

}  // namespace

void renderMesh(const Mesh& mesh, FrameBuffer& frame, DepthBuffer& depth, float redWeight,
                float greenWeight, float blueWeight, bool useTexture)
{
    // At equal depth the pixel drawn first stays, so this order settles ties.
    for (int i = 0; i < mesh.objectCount(); ++i) {
        const MeshObject& object = mesh.objects[i];
        const std::span<const std::uint32_t> texture =
            useTexture ? objectTexture(mesh, object) : std::span<const std::uint32_t>{};
        for (int j = 0; j < object.faceCount(); ++j) {
            const int a = object.faceA[j];
            const int b = object.faceB[j];
            const int c = object.faceC[j];
            const int xA = object.screenX[a], yA = object.screenY[a], zA = object.depth[a];
            const int xB = object.screenX[b], yB = object.screenY[b], zB = object.depth[b];
            const int xC = object.screenX[c], yC = object.screenY[c], zC = object.depth[c];
            if (!faceVisible(xA, yA, zA, xB, yB, zB, xC, yC, zC)) {
                continue;
            }
            // A plain object's u and v are empty; its empty texture keeps them from being indexed.
            if (!texture.empty()) {
                drawTexturedTriangle(xA, yA, zA, xB, yB, zB, xC, yC, zC, object.u[a], object.v[a],
                                     object.u[b], object.v[b], object.u[c], object.v[c],
                                     texture.first<TextureView::extent>(), frame, depth);
            } else {
                drawFlatTriangle(xA, yA, zA, xB, yB, zB, xC, yC, zC,
                                 flatColour(faceShade(mesh, i, j), redWeight, greenWeight,
                                            blueWeight),
                                 frame, depth);
            }
        }
    }
}

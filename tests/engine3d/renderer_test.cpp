/*
 * Draws small meshes with renderMesh into the fixture's frame and depth buffers, then checks
 * chosen pixels and depths. The triangle tests build their objects directly in screen coordinates,
 * which keeps loading and projection out of them; the torus test runs the whole chain of trig
 * tables, text load, projection, environment coordinates and drawing, in that order. Both buffers
 * carry over from one draw to the next, so a test with several independent pictures has to call
 * SetUp between them.
 */
#include "engine3d/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/trig_tables.h"
#include "engine3d/projection.h"
#include "engine3d/rasterizer.h"
#include "engine3d/shading.h"
#include "mesh_fixtures.h"

namespace {

// The lowest 32-bit value, -32768 in the depth buffer's 16.16 fixed point. Nearer means larger
// here, so a depth of -1000, stored as -65536000, wins over a cleared pixel.
constexpr std::int32_t clearDepth = static_cast<std::int32_t>(0x80000000);

using Texture = std::vector<std::uint32_t>;

class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.fill(0);
        depth.fill(clearDepth);
    }

    std::uint32_t pixel(int column, int row) const { return frame[row * frameColumns + column]; }

    // Depth is checked as well as colour because a triangle drawn in black leaves the frame at 0
    // and shows only in the depth buffer.
    bool untouched() const
    {
        return std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return p == 0; }) &&
               std::all_of(depth.begin(), depth.end(), [](std::int32_t d) { return d == clearDepth; });
    }

    // One textured object of one triangle with the corners (10, 10), (20, 10),
    // (10, 20) at depth -1000, on material `material`.
    static MeshObject screenTriangle(int material)
    {
        // The corners run clockwise with rows growing downward, so the face is kept, and their
        // equal depths give it the full shade of 255.
        MeshObject object = projectedObject({{10, 10, -1000}, {20, 10, -1000}, {10, 20, -1000}},
                                            {{0, 1, 2}}, true);
        object.material = material;
        return object;
    }

    FrameBuffer frame;
    DepthBuffer depth;
};

TEST_F(Renderer, EmptyMeshesDrawNothing)
{
    Mesh mesh;
    renderMesh(mesh, frame, depth, 1, 1, 1, true);
    // Two objects without vertices or faces, so the loops over objects now run but find nothing to
    // draw.
    mesh.objects.resize(2);
    renderMesh(mesh, frame, depth, 1, 1, 1, true);
    renderMesh(mesh, frame, depth, 1, 1, 1, false);
    EXPECT_TRUE(untouched());
}

TEST_F(Renderer, FlatColourIsTheShadeWeightedPerChannelAndCapped)
{
    // Red is the low byte and fractions are dropped. Shade 255 at 0.5 gives 127.5, stored as 0x7f;
    // shade 1 at 0.5 gives 0. In the third case shade 200 gives red 400, capped to 0xff, green 200
    // = 0xc8 and blue 100 = 0x64.
    const struct {
        std::array<int, 3> a, b, c;  // shade 255, 200 and 1 (see the shading tests)
        float red, green, blue;
        std::uint32_t colour;
    } cases[] = {
        {{10, 10, -1000}, {20, 10, -1000}, {10, 20, -1000}, 0.5f, 1.0f, 0.5f, 0x7fff7f},
        {{10, 10, -1000}, {11, 10, -1000}, {10, 11, -800}, 0.5f, 1.0f, 0.5f, 0x000100},
        {{10, 10, -1000}, {24, 10, -1000}, {10, 24, -989}, 2.0f, 1.0f, 0.5f, 0x64c8ff},
        {{10, 10, -1000}, {24, 10, -1000}, {10, 24, -989}, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        for (bool useTexture : {false, true}) {
            // Without a fresh depth buffer the second pass would meet its own depth at every pixel
            // and leave the first pass's colour in place.
            SetUp();
            // On the textured path a plain object is drawn flat too.
            Mesh mesh;
            mesh.objects.push_back(projectedObject({c.a, c.b, c.c}, {{0, 1, 2}}, false));
            renderMesh(mesh, frame, depth, c.red, c.green, c.blue, useTexture);
            EXPECT_EQ(pixel(10, 10), c.colour);
            // This also holds for the all-zero colour: a black triangle still claims its pixels in
            // the depth buffer.
            EXPECT_EQ(depth[10 * frameColumns + 10], -1000 * 65536);
        }
    }
}

TEST_F(Renderer, RejectedTrianglesAreNotDrawnOnEitherPath)
{
    const Texture texture(textureSide * textureSide, 0x123456);
    Mesh mesh;
    mesh.materials.resize(1);
    mesh.materials[0].texture = texture;
    // Anticlockwise, then one corner on the camera plane.
    mesh.objects.push_back(projectedObject({{10, 10, -1000}, {20, 10, -1000}, {10, 20, -1000}},
                                           {{0, 2, 1}}, true));
    mesh.objects.push_back(projectedObject({{10, 10, -1000}, {20, 10, 0}, {10, 20, -1000}},
                                           {{0, 1, 2}}, true));
    // With a usable texture attached, the first draw takes the textured path instead of falling
    // back to flat, so each path has to reject the faces itself.
    mesh.objects[0].material = 0;
    mesh.objects[1].material = 0;
    renderMesh(mesh, frame, depth, 1, 1, 1, true);
    renderMesh(mesh, frame, depth, 1, 1, 1, false);
    EXPECT_TRUE(untouched());
}

TEST_F(Renderer, TexturedPathUsesTheMaterialTextureOrFallsBackToFlat)
{
    const Texture grey(textureSide * textureSide, 0x404040);
    const Texture tooSmall(16 * 16, 0x404040);
    const struct {
        const char* what;
        int material;
        const Texture* texture;  // attached to material 1
        bool useTexture;
        // The texture's own colour is expected unchanged, since the colour factors passed below
        // affect flat drawing only. Flat drawing gives 0x7fff7f, so the two outcomes can't be
        // confused.
        std::uint32_t colour;
    } cases[] = {
        {"textured", 1, &grey, true, 0x404040},
        {"flat path asked for", 1, &grey, false, 0x7fff7f},
        {"material without a texture", 0, &grey, true, 0x7fff7f},
        {"unmatched material line", noMaterial, &grey, true, 0x7fff7f},
        {"texture of the wrong size", 1, &tooSmall, true, 0x7fff7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Mesh mesh;
        mesh.materials.resize(2);
        mesh.materials[1].texture = *c.texture;
        mesh.objects.push_back(screenTriangle(c.material));
        renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, c.useTexture);
        EXPECT_EQ(pixel(10, 10), c.colour);
        EXPECT_EQ(pixel(10, 19), c.colour);
        // At row 19 the slanted edge has come in to column 11, which is excluded, so column 10 is
        // the only pixel of that row.
        EXPECT_EQ(pixel(11, 19), 0u);
    }
}

TEST_F(Renderer, FirstTriangleDrawnKeepsAPixelAtEqualDepth)
{
    const Texture first(textureSide * textureSide, 0x111111);
    const Texture second(textureSide * textureSide, 0x222222);
    Mesh mesh;
    mesh.materials.resize(2);
    mesh.materials[0].texture = first;
    mesh.materials[1].texture = second;
    mesh.objects.push_back(screenTriangle(0));
    mesh.objects.push_back(screenTriangle(1));
    // Both triangles cover the same pixels at the same depth, so a later one must be strictly
    // nearer to replace what is there.
    renderMesh(mesh, frame, depth, 1, 1, 1, true);
    EXPECT_EQ(pixel(12, 12), 0x111111u);

    // Within one object too: the second face repeats the first.
    SetUp();
    mesh.objects.erase(mesh.objects.begin());
    mesh.objects[0].faceA.push_back(0);
    mesh.objects[0].faceB.push_back(1);
    mesh.objects[0].faceC.push_back(2);
    mesh.objects[0].u = {0, 0, 0};
    // The per-vertex face lists are derived from faceA, faceB and faceC, so they have to be
    // rebuilt once a face is added.
    buildVertexFaces(mesh.objects[0]);
    renderMesh(mesh, frame, depth, 1, 1, 1, true);
    EXPECT_EQ(pixel(12, 12), 0x222222u);
}

TEST_F(Renderer, TorusSeenAlongItsAxisIsARingOfItsNearSide)
{
    buildTrigTables();
    Mesh mesh;
    const MeshLoadResult result = loadMeshText(mesh, torusMeshText(40, 25), "torus");
    ASSERT_TRUE(result) << result.message;
    const Texture texture(textureSide * textureSide, 0x808080);
    mesh.materials[0].texture = texture;

    projectMesh(mesh, 0, 0, 0, 40, 25, 1000);
    computeEnvCoords(mesh.objects[0]);
    renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, true);

    // The tube spans radii 40 to 100 round the axis, 10.2 to 25.6 pixels on
    // screen; its near side (z = 30) is at depth -970 over the middle radius.
    for (int row = 0; row < frameRows; ++row) {
        for (int column = 0; column < frameColumns; ++column) {
            const double radius = std::hypot(column - 40 + 0.5, row - 25 + 0.5);
            // The limits leave about a pixel or more of slack on each side of the ring's edges at
            // 10.2 and 25.6. Pixels in between are not checked, because the torus is made of flat
            // triangles and its outline is not an exact circle.
            if (radius < 9 || radius > 27) {
                ASSERT_EQ(pixel(column, row), 0u) << column << "," << row;
            } else if (radius > 12 && radius < 23.5) {
                ASSERT_EQ(pixel(column, row), 0x808080u) << column << "," << row;
            }
        }
    }
    // The middle radius of 70 lands 70 * 256 / 970 = 18.5 pixels from the centre, hence the offset
    // of 18, tried once to the right and once upward.
    EXPECT_NEAR(depth[25 * frameColumns + 40 + 18] / 65536.0, -970, 2);
    EXPECT_NEAR(depth[(25 - 18) * frameColumns + 40] / 65536.0, -970, 2);
}

}  // namespace

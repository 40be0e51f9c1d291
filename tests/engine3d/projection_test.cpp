#include "engine3d/projection.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/trig_tables.h"
#include "engine3d/rasterizer.h"
#include "engine3d/renderer.h"
#include "engine3d/shading.h"

namespace {

struct ProjectionCase {
    const char* what;
    std::array<int, 3> vertex;
    int angleA, angleB, angleC;
    int column, row, depth;
};

// The scene's centre (40, 25) and camera distance 1000. A quarter turn is
// 256 steps; the tables turn a hair more than 2 pi, which truncation hides.
const ProjectionCase projectionCases[] = {
    {"straight ahead", {100, 0, 0}, 0, 0, 0, 15, 25, -1000},
    {"up", {0, 100, 0}, 0, 0, 0, 40, 0, -1000},
    {"nearer", {0, 100, 100}, 0, 0, 0, 40, -3, -900},
    {"x-y quarter turn", {100, 0, 0}, 0, 0, 256, 40, 0, -1000},
    {"x-z quarter turn", {100, 0, 0}, 0, 256, 0, 40, 25, -900},
    {"y-z quarter turn", {0, 100, 0}, 256, 0, 0, 40, 25, -900},
    {"y-z quarter turn of z", {0, 0, 100}, 256, 0, 0, 40, 50, -1000},
    // x-y first, then y-z: (100, 0, 0) goes up, then toward the viewer.
    {"x-y before y-z", {100, 0, 0}, 256, 0, 256, 40, 25, -900},
    {"half turn", {100, 50, 0}, 0, 0, 512, 65, 37, -1000},
    // 70.71 * 256 / 1013 = 17.87, truncated before it is taken from the centre.
    {"eighth turn", {100, 0, -13}, 0, 0, 128, 23, 8, -1013},
    {"angles wrap", {100, 0, 0}, 1024, 2048, 1024, 15, 25, -1000},
    {"on the camera plane", {0, 0, 1000}, 0, 0, 0, 40, 25, 0},
    {"behind the camera", {100, 0, 1500}, 0, 0, 0, 91, 25, 500},
    // What would land beyond what the drawing arithmetic holds is pulled in:
    // columns and rows to 4096 from the centre, depths to -16384..16383.
    {"beside the camera plane", {1000, 0, 999}, 0, 0, 0, 40 - 4096, 25, -1},
    {"just behind the camera plane", {0, -100, 1001}, 0, 0, 0, 40, 25 - 4096, 1},
    {"the largest coordinate", {INT_MAX, INT_MAX, 999}, 0, 0, 0, 40 - 4096, 25 - 4096, -1},
    {"far away", {0, 0, INT_MIN}, 0, 0, 0, 40, 25, -16384},
    {"far behind", {INT_MIN, 0, INT_MAX}, 0, 0, 0, 40 - 256, 25, 16383},
};

class Projection : public ::testing::TestWithParam<ProjectionCase> {
protected:
    static void SetUpTestSuite() { buildTrigTables(); }
};

TEST_P(Projection, LandsOnTheExpectedColumnRowAndDepth)
{
    const ProjectionCase& c = GetParam();
    Mesh mesh;
    // The vertex is the second of the second object: every object and
    // vertex is projected, an empty object is skipped.
    mesh.objects.resize(3);
    for (MeshObject* object : {&mesh.objects[1], &mesh.objects[2]}) {
        object->x = {0, c.vertex[0]};
        object->y = {0, c.vertex[1]};
        object->z = {0, c.vertex[2]};
        object->screenX.assign(2, 0);
        object->screenY.assign(2, 0);
        object->depth.assign(2, 0);
    }
    projectMesh(mesh, c.angleA, c.angleB, c.angleC, 40, 25, 1000);
    for (const MeshObject* object : {&mesh.objects[1], &mesh.objects[2]}) {
        EXPECT_EQ(object->screenX[0], 40);
        EXPECT_EQ(object->screenY[0], 25);
        EXPECT_EQ(object->depth[0], -1000);
        EXPECT_EQ(object->screenX[1], c.column);
        EXPECT_EQ(object->screenY[1], c.row);
        EXPECT_EQ(object->depth[1], c.depth);
    }
}

// Meshes of any coordinates the reader takes go through the whole drawing
// path, near the camera plane and far from it, with no arithmetic beyond int
// (which the sanitizer build checks) and every projection within bounds.
TEST(ProjectionBounds, ExtremeMeshesDrawWithinTheArithmetic)
{
    buildTrigTables();
    static const std::vector<std::uint32_t> texture(textureSide * textureSide, 0x336699);
    static FrameBuffer frame;
    static DepthBuffer depth;
    const int big = INT_MAX;
    const std::vector<std::array<int, 3>> corners = {
        {big, 0, 0}, {0, big, 0}, {0, 0, big}, {-big, -big, -big}, {3000, -3000, 990}, {-3000, 3000, 1010},
        {990, 0, 990}, {0, 1010, 1000},
    };
    Mesh mesh;
    mesh.materials.resize(1);
    mesh.materials[0].texture = texture;
    for (bool textured : {false, true}) {
        MeshObject& object = mesh.objects.emplace_back();
        for (const auto& [x, y, z] : corners) {
            object.x.push_back(x);
            object.y.push_back(y);
            object.z.push_back(z);
        }
        const auto count = corners.size();
        for (std::vector<int>* array : {&object.screenX, &object.screenY, &object.depth})
            array->assign(count, 0);
        // Every ordered triple of distinct corners: both sides of every triangle.
        for (int a = 0; a < static_cast<int>(count); ++a)
            for (int b = 0; b < static_cast<int>(count); ++b)
                for (int c = 0; c < static_cast<int>(count); ++c)
                    if (a != b && b != c && a != c) {
                        object.faceA.push_back(a);
                        object.faceB.push_back(b);
                        object.faceC.push_back(c);
                    }
        object.textured = textured;
        object.material = textured ? 0 : noMaterial;
        if (textured) {
            object.u.assign(count, 0);
            object.v.assign(count, 255);
        }
        buildVertexFaces(object);
    }
    for (int angle = 0; angle < 1024; angle += 37) {
        for (const int camera : {1000, 1}) {
            projectMesh(mesh, angle, angle * 3, angle * 5, 40, 25, camera);
            for (MeshObject& object : mesh.objects) {
                for (int i = 0; i < object.vertexCount(); ++i) {
                    ASSERT_LE(std::abs(object.screenX[i] - 40), 4096);
                    ASSERT_LE(std::abs(object.screenY[i] - 25), 4096);
                    ASSERT_TRUE(object.depth[i] >= -16384 && object.depth[i] <= 16383) << object.depth[i];
                }
                computeEnvCoords(object);
            }
            depth.fill(INT32_MIN);
            renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, true);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SpotValues, Projection, ::testing::ValuesIn(projectionCases),
                         [](const auto& testCase) {
                             std::string name = testCase.param.what;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace

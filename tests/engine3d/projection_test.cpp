#include "engine3d/projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <random>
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
    // Near the camera plane, behind it and far away the formula still holds.
    {"beside the camera plane", {1000, 0, 999}, 0, 0, 0, 40 - 256000, 25, -1},
    {"just behind the camera plane", {0, -100, 1001}, 0, 0, 0, 40, 25 - 25600, 1},
    {"far behind", {INT_MIN, 0, INT_MAX}, 0, 0, 0, 40 - 256, 25, 2147482624},
    // Beyond the int range: the nearer end of it.
    {"the largest coordinate", {INT_MAX, INT_MAX, 999}, 0, 0, 0, INT_MIN, INT_MIN, -1},
    {"far away", {0, 0, INT_MIN}, 0, 0, 0, 40, 25, INT_MIN},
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

// The formula as it stands, for comparison: single-precision rotation and
// division, then each value truncated toward zero where an int holds it and
// the nearer end of the int range where none does.
struct Projected {
    int column, row, depth;
    bool operator==(const Projected&) const = default;
};

int truncatedToInt(double value)
{
    const double truncatedValue = std::trunc(value);
    if (truncatedValue < INT_MIN)
        return INT_MIN;
    if (truncatedValue > INT_MAX)
        return INT_MAX;
    return static_cast<int>(truncatedValue);
}

Projected projectedByFormula(int x, int y, int z, int angleA, int angleB, int angleC, int centreX,
                             int centreY, int cameraDistance)
{
    const float sA = sinTable[angleA & 1023], cA = cosTable[angleA & 1023];
    const float sB = sinTable[angleB & 1023], cB = cosTable[angleB & 1023];
    const float sC = sinTable[angleC & 1023], cC = cosTable[angleC & 1023];
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    const float x1 = fx * cC - fy * sC;
    const float y1 = fx * sC + fy * cC;
    const float x2 = x1 * cB - fz * sB;
    const float z1 = x1 * sB + fz * cB;
    const float y2 = y1 * cA - z1 * sA;
    const float z2 = y1 * sA + z1 * cA;
    const float zc = z2 - static_cast<float>(cameraDistance);
    if (zc == 0.0f)
        return {centreX, centreY, 0};
    const float offsetX = x2 * -256.0f / zc;
    const float offsetY = y2 * -256.0f / zc;
    return {truncatedToInt(centreX - std::trunc(static_cast<double>(offsetX))),
            truncatedToInt(centreY - std::trunc(static_cast<double>(offsetY))), truncatedToInt(zc)};
}

// Seeded random vertices of every size, many far out, near the camera plane
// or behind it, projected at random angles: every one lands where the
// formula puts it.
TEST(ProjectionFormula, EveryVertexGetsTheFormulasValues)
{
    buildTrigTables();
    std::mt19937 random(20261214);
    const auto coordinate = [&random](int kind) {
        switch (kind) {
        case 0:
            return std::uniform_int_distribution<int>(-300, 300)(random);
        case 1:
            return std::uniform_int_distribution<int>(-100000, 100000)(random);
        case 2:
            return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
        default:
            return 1000 + std::uniform_int_distribution<int>(-3, 3)(random);  // at the camera plane
        }
    };
    constexpr int meshes = 60;
    constexpr int vertices = 3000;
    int beyondOldBounds = 0;
    int beyondInt = 0;
    for (int m = 0; m < meshes; ++m) {
        Mesh mesh;
        MeshObject& object = mesh.objects.emplace_back();
        for (int i = 0; i < vertices; ++i) {
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            object.x.push_back(coordinate(kind == 3 ? 0 : kind));
            object.y.push_back(coordinate(kind == 3 ? 0 : kind));
            object.z.push_back(coordinate(kind));
        }
        for (std::vector<int>* array : {&object.screenX, &object.screenY, &object.depth})
            array->assign(vertices, 0);
        const int angleA = std::uniform_int_distribution<int>(0, 1023)(random);
        const int angleB = std::uniform_int_distribution<int>(0, 1023)(random);
        const int angleC = std::uniform_int_distribution<int>(0, 1023)(random);
        const int cameraDistance = m % 3 == 0 ? 1000 : std::uniform_int_distribution<int>(-5000, 5000)(random);
        projectMesh(mesh, angleA, angleB, angleC, 40, 25, cameraDistance);
        for (int i = 0; i < vertices; ++i) {
            const Projected expected = projectedByFormula(object.x[i], object.y[i], object.z[i], angleA, angleB,
                                                          angleC, 40, 25, cameraDistance);
            const Projected got{object.screenX[i], object.screenY[i], object.depth[i]};
            ASSERT_EQ(got, expected) << "vertex (" << object.x[i] << ", " << object.y[i] << ", " << object.z[i]
                                     << ") angles " << angleA << ", " << angleB << ", " << angleC
                                     << " camera " << cameraDistance << ": got " << got.column << ", "
                                     << got.row << ", " << got.depth << " for " << expected.column << ", "
                                     << expected.row << ", " << expected.depth;
            beyondOldBounds += std::abs(std::int64_t{got.column} - 40) > 4096 ||
                               std::abs(std::int64_t{got.row} - 25) > 4096 || got.depth < -16384 ||
                               got.depth > 16383;
            beyondInt += got.column == INT_MIN || got.column == INT_MAX || got.row == INT_MIN ||
                         got.row == INT_MAX || got.depth == INT_MIN || got.depth == INT_MAX;
        }
    }
    // The draw reaches far: a good share lies beyond what the frame could
    // use, some beyond the int range.
    EXPECT_GT(beyondOldBounds, meshes * vertices / 10);
    EXPECT_GT(beyondInt, 100);
}

// Meshes of any coordinates the reader takes go through the whole drawing
// path, near the camera plane and far from it: every projected value reaches
// the normals and the rasterizers with no arithmetic beyond its type (which
// the sanitizer build checks) and nothing drawn outside the two buffers.
TEST(ProjectionBounds, ExtremeMeshesDrawWithinTheBuffers)
{
    buildTrigTables();
    static const std::vector<std::uint32_t> texture(textureSide * textureSide, 0x336699);
    // Guard words on both sides of each buffer.
    struct Guarded {
        std::array<std::uint32_t, 64> beforeFrame;
        FrameBuffer frame;
        std::array<std::uint32_t, 64> afterFrame;
        std::array<std::int32_t, 64> beforeDepth;
        DepthBuffer depth;
        std::array<std::int32_t, 64> afterDepth;
    };
    static Guarded buffers;
    constexpr std::uint32_t guard = 0x5a5a5a5a;
    buffers.beforeFrame.fill(guard);
    buffers.afterFrame.fill(guard);
    buffers.beforeDepth.fill(static_cast<std::int32_t>(guard));
    buffers.afterDepth.fill(static_cast<std::int32_t>(guard));
    const auto guardsHold = [&] {
        const auto holds = [](const auto& words) {
            return std::all_of(words.begin(), words.end(),
                               [](auto word) { return static_cast<std::uint32_t>(word) == guard; });
        };
        return holds(buffers.beforeFrame) && holds(buffers.afterFrame) && holds(buffers.beforeDepth) &&
               holds(buffers.afterDepth);
    };

    const int big = INT_MAX;
    const std::vector<std::array<int, 3>> corners = {
        {big, 0, 0}, {0, big, 0}, {0, 0, big}, {-big, -big, -big}, {3000, -3000, 990}, {-3000, 3000, 1010},
        {990, 0, 990}, {0, 1010, 1000}, {INT_MIN, 5, 999}, {7, INT_MIN, 1001}, {100, -100, 0},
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
    int farOut = 0;
    for (int angle = 0; angle < 1024; angle += 37) {
        for (const int camera : {1000, 1}) {
            projectMesh(mesh, angle, angle * 3, angle * 5, 40, 25, camera);
            for (MeshObject& object : mesh.objects) {
                for (int i = 0; i < object.vertexCount(); ++i)
                    farOut += std::abs(std::int64_t{object.screenX[i]} - 40) > 4096;
                computeEnvCoords(object);
                for (int i = 0; i < static_cast<int>(object.u.size()); ++i) {
                    ASSERT_TRUE(object.u[i] >= 0 && object.u[i] <= 64) << object.u[i];
                    ASSERT_TRUE(object.v[i] >= 0 && object.v[i] <= 64) << object.v[i];
                }
            }
            buffers.depth.fill(INT32_MIN);
            renderMesh(mesh, buffers.frame, buffers.depth, 0.5f, 1.0f, 0.5f, true);
            renderMesh(mesh, buffers.frame, buffers.depth, 2.0f, 1.0f, 0.0f, false);
            ASSERT_TRUE(guardsHold()) << "angle " << angle << ", camera " << camera;
        }
    }
    EXPECT_GT(farOut, 0);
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

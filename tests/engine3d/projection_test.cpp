#include "engine3d/projection.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

#include "core/trig_tables.h"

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

INSTANTIATE_TEST_SUITE_P(SpotValues, Projection, ::testing::ValuesIn(projectionCases),
                         [](const auto& testCase) {
                             std::string name = testCase.param.what;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace

/*
 * Checks the geometry behind drawing a face: its normal, whether it is drawn at all, its flat
 * shade, and the texture coordinates its vertices get from their normals. The first three are
 * driven by tables of projected corners, including ones at the ends of the int range, where
 * narrower arithmetic would overflow. The coordinates are checked by hand on a small object and
 * then against a plain scan on a rotating torus.
 */
#include "engine3d/shading.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>

#include "core/trig_tables.h"
#include "engine3d/projection.h"
#include "mesh_fixtures.h"

namespace {

using Point = std::array<int, 3>;  // column, row, depth

// The result is (b - a) x (c - a), not normalised. For the third case the edges are (3, 4, 2) and
// (6, -1, 8), so x = 4 * 8 - 2 * -1 = 34, y = 2 * 6 - 3 * 8 = -12 and z = 3 * -1 - 4 * 6 = -27.
TEST(FaceNormal, IsTheCrossProductOfTheTwoEdgesFromA)
{
    const struct {
        Point a, b, c;
        // INT_MAX squared is about 4.6e18 and fits in 64 signed bits, but the square of 2^32 - 1
        // does not, which is why the longest edges are halved to INT_MAX.
        std::int64_t x, y, z;
    } cases[] = {
        {{0, 0, -1000}, {10, 0, -1000}, {0, 10, -1000}, 0, 0, 100},
        {{0, 0, -1000}, {10, 0, -1000}, {0, 10, -990}, 0, -100, 100},
        {{1, 2, 3}, {4, 6, 5}, {7, 1, 11}, 34, -12, -27},
        {{5, 5, 5}, {5, 5, 5}, {9, 1, 3}, 0, 0, 0},
        // Past 32 bits, exact in 64.
        {{0, 0, -1000}, {100000, 0, -1000}, {0, 100000, -1000}, 0, 0, 10000000000},
        {{0, 0, 0}, {INT_MAX, 0, 0}, {0, INT_MAX, 0}, 0, 0, std::int64_t{INT_MAX} * INT_MAX},
        {{0, 0, 0}, {INT_MAX, 0, -INT_MAX}, {0, INT_MAX, 0}, std::int64_t{INT_MAX} * INT_MAX, 0,
         std::int64_t{INT_MAX} * INT_MAX},
        // Edges of 2^32 - 1 are halved first: the direction stays.
        {{INT_MIN, INT_MIN, -1}, {INT_MAX, INT_MIN, -1}, {INT_MIN, INT_MAX, -1}, 0, 0,
         std::int64_t{INT_MAX} * INT_MAX},
        {{INT_MIN, INT_MIN, -1}, {INT_MIN, INT_MAX, -1}, {INT_MAX, INT_MIN, -1}, 0, 0,
         -std::int64_t{INT_MAX} * INT_MAX},
    };
    for (const auto& c : cases) {
        const Normal n = faceNormal(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], c.c[0],
                                    c.c[1], c.c[2]);
        EXPECT_EQ(n.x, c.x);
        EXPECT_EQ(n.y, c.y);
        EXPECT_EQ(n.z, c.z);
    }
}

// W is the depth component of the face normal, and 0 still counts as visible. All three depths
// must be below 0. A face is dropped for its position only when all its corners lie beyond the
// same side of columns 0 to 511 or rows 0 to 255, so a visible face may still cover no pixel of
// the frame.
TEST(FaceVisible, AcceptsClockwiseTrianglesInFrontAndNotWhollyOutside)
{
    // The depth and position cases all have W above 0, so a rejection there can come only from the
    // rule being tested. In the 2.5e9 cases a W cut to 32 bits would change sign and turn the
    // answer round.
    const struct {
        const char* what;
        Point a, b, c;
        bool visible;
    } cases[] = {
        {"clockwise, W = 1", {0, 0, -1000}, {1, 0, -1000}, {0, 1, -1000}, true},
        {"anticlockwise, W = -1", {0, 0, -1000}, {0, 1, -1000}, {1, 0, -1000}, false},
        {"degenerate, W = 0", {3, 3, -1000}, {6, 6, -1000}, {9, 9, -1000}, true},
        {"one depth 0", {0, 0, -1000}, {1, 0, 0}, {0, 1, -1000}, false},
        {"one depth behind", {0, 0, -1000}, {1, 0, -1000}, {0, 1, 5}, false},
        {"all depths -1", {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, true},
        {"right of the frame, inside 512", {100, 10, -9}, {200, 20, -9}, {300, 40, -9}, true},
        {"one column at 511", {511, 0, -9}, {700, 0, -9}, {600, 9, -9}, true},
        {"all columns past 511", {520, 0, -9}, {700, 0, -9}, {600, 9, -9}, false},
        {"all columns left of 0", {-3, 0, -9}, {-1, 0, -9}, {-2, 9, -9}, false},
        {"one column at 0", {0, 0, -9}, {-1, 9, -9}, {-9, 0, -9}, true},
        {"all rows above 0", {0, -5, -9}, {4, -9, -9}, {9, -1, -9}, false},
        {"one row at 255", {0, 255, -9}, {9, 300, -9}, {0, 400, -9}, true},
        {"all rows past 255", {0, 256, -9}, {9, 300, -9}, {0, 400, -9}, false},
        // W past 32 bits, and W at the ends of the int range.
        {"clockwise, W = 2.5e9", {0, 0, -9}, {50000, 0, -9}, {0, 50000, -9}, true},
        {"anticlockwise, W = -2.5e9", {0, 0, -9}, {0, 50000, -9}, {50000, 0, -9}, false},
        {"clockwise across the int range", {INT_MIN, INT_MIN, -9}, {INT_MAX, INT_MIN, -9}, {INT_MIN, INT_MAX, -9},
         true},
        {"anticlockwise across the int range", {INT_MIN, INT_MIN, -9}, {INT_MIN, INT_MAX, -9},
         {INT_MAX, INT_MIN, -9}, false},
        {"depths at the ends", {0, 0, INT_MIN}, {1, 0, INT_MIN}, {0, 1, -1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(faceVisible(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], c.c[0], c.c[1],
                              c.c[2]),
                  c.visible);
    }
}

// The shade is 255 * z / length, truncated and signed, so a face turned away gives a negative
// value. The fourth case has the normal (0, -154, 196) of length 249.26, and 255 * 196 / 249.26 =
// 200.5 becomes 200. A normal of length 0 gives 0 instead of a division by zero.
TEST(FaceShade, IsTheDepthComponentOfTheUnitNormalTimes255)
{
    const struct {
        Point a, b, c;
        int shade;
    } cases[] = {
        {{0, 0, -1000}, {10, 0, -1000}, {0, 10, -1000}, 255},   // flat in the screen
        {{0, 0, -1000}, {10, 0, -1000}, {0, 10, -990}, 180},    // 255 * 100 / 141.42
        {{0, 0, -1000}, {0, 10, -1000}, {10, 0, -1000}, -255},  // facing away
        {{10, 10, -1000}, {24, 10, -1000}, {10, 24, -989}, 200},
        {{10, 10, -1000}, {11, 10, -1000}, {10, 11, -800}, 1},  // nearly edge-on
        {{5, 5, -9}, {5, 5, -9}, {5, 5, -9}, 0},                // no length
        // Squares past the 32-bit range.
        {{0, 0, -16000}, {16000, 0, -16000}, {0, 16000, -16000}, 255},
        // Normals past 32 bits, squares past 64.
        {{INT_MIN, INT_MIN, -1}, {INT_MAX, INT_MIN, -1}, {INT_MIN, INT_MAX, -1}, 255},
        {{INT_MIN, INT_MIN, -1}, {INT_MIN, INT_MAX, -1}, {INT_MAX, INT_MIN, -1}, -255},
        {{0, 0, INT_MIN}, {INT_MAX, 0, INT_MIN}, {0, INT_MAX, -1}, 180},
    };
    for (const auto& c : cases) {
        Mesh mesh;
        mesh.objects.resize(2);
        // The face under test is face 1 of object 1, behind an empty object and a face with no
        // area, so that a lookup which ignores either index doesn't find it.
        mesh.objects[1] = projectedObject({{0, 0, 0}, c.a, c.b, c.c}, {{0, 0, 0}, {1, 2, 3}}, false);
        EXPECT_EQ(faceShade(mesh, 1, 1), c.shade);
    }
}

TEST(EnvCoords, FollowTheMeanNormalOfEachVertexsTriangles)
{
    // Vertices 0-2 form a triangle tilted toward the top (normal (0, -100,
    // 100)); 3-5 form one with its mirror image (the same triangle twice,
    // opposite windings), whose normals cancel; vertex 6 is in no triangle.
    MeshObject object = projectedObject(
        {{0, 0, -1000}, {10, 0, -1000}, {0, 10, -990},
         {20, 20, -1000}, {30, 20, -1000}, {20, 30, -990},
         {1, 1, -1}},
        {{0, 1, 2}, {3, 4, 5}, {3, 5, 4}}, true);
    // Marker values that the calculation would not give for this object, so a vertex that is
    // skipped can be told from one that is written.
    object.u.assign(7, 77);
    object.v.assign(7, 66);
    computeEnvCoords(object);
    // u = t(0 / 141.42 * 32 + 32), v = t(-100 / 141.42 * 32 + 32) = t(9.37)
    EXPECT_EQ(object.u, (std::vector<int>{32, 32, 32, 32, 32, 32, 77}));
    // The tilted triangle's 9.37 is truncated to 9. Where the normals cancel there is no direction
    // to follow, and the vertex gets the centre, 32. Vertex 6 keeps its markers, since it has no
    // normal to average.
    EXPECT_EQ(object.v, (std::vector<int>{9, 9, 9, 32, 32, 32, 66}));
}

// A plain object has no coordinate arrays, so the call must return before writing to them or
// sizing them.
TEST(EnvCoords, LeaveAPlainObjectAlone)
{
    MeshObject object = projectedObject({{0, 0, -9}, {9, 0, -9}, {0, 9, -9}}, {{0, 1, 2}}, false);
    computeEnvCoords(object);
    EXPECT_TRUE(object.u.empty());
    EXPECT_TRUE(object.v.empty());
}

TEST(EnvCoords, MatchTheScanOfEveryTriangleBitForBit)
{
    buildTrigTables();
    Mesh mesh;
    const MeshLoadResult result = loadMeshText(mesh, torusMeshText(40, 25), "torus");
    // Stops the test here if loading failed, because the lines below index the first object.
    ASSERT_TRUE(result) << result.message;
    ASSERT_EQ(mesh.objects[0].vertexCount(), 1000);
    ASSERT_EQ(mesh.objects[0].faceCount(), 2000);

    for (int a = 0; a < 1024; a += 37) {
        SCOPED_TRACE("a = " + std::to_string(a));
        // The three angles differ but each stays within 0 to 1023: a = 555 gives 555, 277 and 86.
        projectMesh(mesh, a & 1023, (a >> 1) & 1023, (a & 511) * 2, 40, 25, 1000);
        // Copied after projection and before either calculation, so both start from the same
        // screen coordinates and the same u and v left by the previous view.
        MeshObject scanned = mesh.objects[0];
        computeEnvCoordsByScan(scanned);
        computeEnvCoords(mesh.objects[0]);
        ASSERT_EQ(mesh.objects[0].u, scanned.u);
        ASSERT_EQ(mesh.objects[0].v, scanned.v);
        // The coordinates really vary over the visible 65x65 corner.
        const std::set<int> distinctU(scanned.u.begin(), scanned.u.end());
        // Guards against an empty success, where both calculations agree only because they give
        // nearly every vertex the same value.
        EXPECT_GT(distinctU.size(), 30u);
        EXPECT_GE(*distinctU.begin(), 0);
        // A unit normal component of -1 maps to 0 and one of +1 to 32 + 32 = 64, so no coordinate
        // may fall outside these ends.
        EXPECT_LE(*distinctU.rbegin(), 64);
    }
}

}  // namespace

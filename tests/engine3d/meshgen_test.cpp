// The show's generated mesh: it loads, it has the shape meshgen promises,
// and its triangles are wound so that the side toward the viewer is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "core/trig_tables.h"
#include "engine3d/mesh.h"
#include "engine3d/projection.h"
#include "engine3d/shading.h"

namespace {

class GeneratedMesh : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        buildTrigTables();
        loaded = loadMesh(mesh, QUORVALENTI_MESH_FILE);
    }

    static Mesh mesh;
    static MeshLoadResult loaded;
};

Mesh GeneratedMesh::mesh;
MeshLoadResult GeneratedMesh::loaded;

TEST_F(GeneratedMesh, LoadsAsOneTexturedKnotWithinRadius100)
{
    ASSERT_TRUE(loaded) << loaded.message;
    ASSERT_EQ(mesh.objectCount(), 1);
    ASSERT_EQ(mesh.materialCount(), 1);
    EXPECT_EQ(mesh.materials[0].name[0], '1');
    EXPECT_EQ(mesh.materials[0].textureName, "chrome.pcx");

    const MeshObject& knot = mesh.objects[0];
    EXPECT_TRUE(knot.textured);
    EXPECT_EQ(knot.material, 0);
    EXPECT_EQ(knot.vertexCount(), 96 * 10);
    EXPECT_EQ(knot.faceCount(), 2 * 96 * 10);

    // Large enough to fill the screen's height at the camera distance of
    // 1000, small enough to stay inside it.
    double largest = 0;
    for (int i = 0; i < knot.vertexCount(); ++i)
        largest = std::max(largest, std::sqrt(1.0 * knot.x[i] * knot.x[i] + 1.0 * knot.y[i] * knot.y[i] +
                                              1.0 * knot.z[i] * knot.z[i]));
    EXPECT_GT(largest, 90);
    EXPECT_LE(largest, 101);
}

// Every edge is shared by exactly two triangles that run along it in
// opposite directions: the surface is closed and wound the same way
// throughout. Its signed volume, the sum of det(A, B, C) / 6 over the
// triangles, is then positive only if that way is (B - A) x (C - A)
// pointing out of the solid.
TEST_F(GeneratedMesh, IsClosedAndWoundOutward)
{
    ASSERT_TRUE(loaded) << loaded.message;
    const MeshObject& knot = mesh.objects[0];
    std::map<std::pair<int, int>, int> directedEdges;
    double volume = 0;
    for (int f = 0; f < knot.faceCount(); ++f) {
        const int corners[3] = {knot.faceA[f], knot.faceB[f], knot.faceC[f]};
        for (int k = 0; k < 3; ++k) ++directedEdges[{corners[k], corners[(k + 1) % 3]}];
        const auto p = [&](int k) {
            const int i = corners[k];
            return std::array<double, 3>{1.0 * knot.x[i], 1.0 * knot.y[i], 1.0 * knot.z[i]};
        };
        const auto a = p(0), b = p(1), c = p(2);
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    }
    // A tube of radius 20 about 1000 long holds about 1.2 million.
    EXPECT_GT(volume, 1e6);
    for (const auto& [edge, count] : directedEdges) {
        SCOPED_TRACE(::testing::Message() << "edge " << edge.first << " -> " << edge.second);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directedEdges.count({edge.second, edge.first}), 1u);
    }
}

// Rotated as the mesh scene rotates it, the triangles that face the camera
// run clockwise on the screen and those that face away run the other way.
// Facing is judged from the model's own geometry: the outward normal
// (B - A) x (C - A), rotated in double precision, against the direction
// from the triangle to the camera. The winding is checked on the exact
// perspective projection; faceVisible sees whole screen pixels, which can
// flip a sliver a few pixels across, so of it only near-agreement is asked.
TEST_F(GeneratedMesh, FacesTowardTheViewerPassTheFacingTest)
{
    ASSERT_TRUE(loaded) << loaded.message;
    const MeshObject& knot = mesh.objects[0];
    int judged = 0;
    int holes = 0;
    int backFacesDrawn = 0;
    for (int a = 0; a < 2048; a += 37) {
        SCOPED_TRACE(::testing::Message() << "mesh angle " << a);
        const int angleA = a & 1023;
        const int angleB = (a >> 1) & 1023;
        const int angleC = (a & 511) * 2;
        projectMesh(mesh, angleA, angleB, angleC, 40, 25, 1000);

        // The vertex as projectMesh places it, before its rounding to pixels.
        const auto camera = [&](int i) {
            const auto s = [](int angle) { return std::sin(angle * 2 * std::numbers::pi / 1024); };
            const auto c = [](int angle) { return std::cos(angle * 2 * std::numbers::pi / 1024); };
            const double x = knot.x[i], y = knot.y[i], z = knot.z[i];
            const double x1 = x * c(angleC) - y * s(angleC);
            const double y1 = x * s(angleC) + y * c(angleC);
            const double x2 = x1 * c(angleB) - z * s(angleB);
            const double z1 = x1 * s(angleB) + z * c(angleB);
            const double y2 = y1 * c(angleA) - z1 * s(angleA);
            const double z2 = y1 * s(angleA) + z1 * c(angleA);
            const double zc = z2 - 1000;
            return std::array<double, 5>{x2, y2, z2, 40 + 256 * x2 / zc, 25 + 256 * y2 / zc};
        };

        for (int f = 0; f < knot.faceCount(); ++f) {
            const int ia = knot.faceA[f], ib = knot.faceB[f], ic = knot.faceC[f];
            const auto pa = camera(ia), pb = camera(ib), pc = camera(ic);
            const double e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            const double e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
            const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
            // The camera sits at z = 1000 in the rotated frame.
            const double toCamera[3] = {-(pa[0] + pb[0] + pc[0]) / 3, -(pa[1] + pb[1] + pc[1]) / 3,
                                        1000 - (pa[2] + pb[2] + pc[2]) / 3};
            const double cosine = (n[0] * toCamera[0] + n[1] * toCamera[1] + n[2] * toCamera[2]) /
                                  std::sqrt((n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) *
                                            (toCamera[0] * toCamera[0] + toCamera[1] * toCamera[1] +
                                             toCamera[2] * toCamera[2]));
            if (std::fabs(cosine) < 0.5) continue;
            const bool facing = cosine > 0;

            const double w = (pb[3] - pa[3]) * (pc[4] - pa[4]) - (pb[4] - pa[4]) * (pc[3] - pa[3]);
            EXPECT_EQ(w > 0, facing) << "triangle " << f << " cosine " << cosine;

            const bool visible = faceVisible(knot.screenX[ia], knot.screenY[ia], knot.depth[ia],
                                             knot.screenX[ib], knot.screenY[ib], knot.depth[ib],
                                             knot.screenX[ic], knot.screenY[ic], knot.depth[ic]);
            ++judged;
            if (facing && !visible) ++holes;
            // A triangle that collapses to a line on the screen is accepted
            // by the facing test but covers nothing.
            const int area = (knot.screenX[ib] - knot.screenX[ia]) * (knot.screenY[ic] - knot.screenY[ia]) -
                             (knot.screenY[ib] - knot.screenY[ia]) * (knot.screenX[ic] - knot.screenX[ia]);
            if (!facing && visible && area != 0) ++backFacesDrawn;
        }
    }
    // 56 orientations; most triangles of each are clearly toward or away.
    EXPECT_GT(judged, 56 * knot.faceCount() / 3);
    EXPECT_LT(holes, judged / 1000);
    EXPECT_LT(backFacesDrawn, judged / 1000);
}

}  // namespace

// Drawing a frame allocates nothing: every buffer is sized when the mesh is
// read.
#include <gtest/gtest.h>

#include <vector>

#include "core/trig_tables.h"
#include "engine3d/projection.h"
#include "engine3d/rasterizer.h"
#include "engine3d/renderer.h"
#include "engine3d/shading.h"
#include "heap_counter.h"
#include "mesh_fixtures.h"

namespace {

TEST(MeshFrame, AllocatesNothing)
{
    buildTrigTables();
    Mesh mesh;
    ASSERT_TRUE(loadMeshText(mesh, torusMeshText(40, 25), "torus"));
    const std::vector<std::uint32_t> texture(textureSide * textureSide, 0x808080);
    mesh.materials[0].texture = texture;
    static FrameBuffer frame;
    static DepthBuffer depth;

    // Counting starts after the tables, mesh and texture are built, so that only the drawing is
    // measured.
    startCountingAllocations();
    for (int a = 0; a < 1024; a += 7) {
        // The step of 7 gives 147 poses, and the masks keep the three values after the mesh within
        // 0-1023: a = 518 gives 518, 259 and (518 & 511) * 2 = 12.
        projectMesh(mesh, a & 1023, (a >> 1) & 1023, (a & 511) * 2, 40, 25, 1000);
        computeEnvCoords(mesh.objects[0]);
        renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, true);
        renderMesh(mesh, frame, depth, 0.5f, 1.0f, 0.5f, false);
    }
    EXPECT_EQ(stopCountingAllocations(), 0);
}

}  // namespace

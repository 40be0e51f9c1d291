// The mesh scene's per-frame work on a torus of 1000 vertices and 2000
// triangles: projection, environment coordinates (the adjacency form and the
// plain scan of every triangle for every vertex), and drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/frame.h"
#include "core/trig_tables.h"
#include "engine3d/mesh.h"
#include "engine3d/projection.h"
#include "engine3d/rasterizer.h"
#include "engine3d/renderer.h"
#include "engine3d/shading.h"
#include "mesh_fixtures.h"

namespace {

// Builds one textured torus with its own frame and depth buffers, then times the stages of drawing
// it, together and separately. A whole frame runs in a fixed order: clear both buffers, project,
// compute the environment coordinates, render. The benchmarks share the one instance that scene()
// returns, so the rotation carries on from wherever the previous benchmark left it. Set-up stays
// ahead of each timing loop.
struct Scene {
    Mesh mesh;
    std::vector<std::uint32_t> texture;
    FrameBuffer frame;
    DepthBuffer depth;
    int step = 0;

    Scene() : texture(textureSide * textureSide)
    {
        buildTrigTables();
        const MeshLoadResult result = loadMeshText(mesh, torusMeshText(40, 25), "torus");
        if (!result) {
            std::fprintf(stderr, "%s\n", result.message.c_str());
            std::exit(1);
        }
        for (std::size_t i = 0; i < texture.size(); ++i) {
            // A repeatable scatter of colours cut to 24 bits: texel 0 is 0, and texel 1 is
            // 0x9e3779b1, kept as 0x3779b1.
            texture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xffffff;
        }
        mesh.materials[0].texture = texture;
    }

    // The mesh scene's angles, advancing 3 steps a frame.
    void project()
    {
        step += 3;
        const int a = step;
        // The masks keep the angles within 0 to 1023 while step keeps growing. The second turns at
        // half the first's rate and the third at twice: step 513 gives 513, 256 and 2.
        projectMesh(mesh, a & 1023, (a >> 1) & 1023, (a & 511) * 2, 40, 25, 1000);
    }

    void clear()
    {
        frame.fill(0);
        // The lowest 32-bit signed value, so no depth can compare below a cleared entry.
        depth.fill(static_cast<std::int32_t>(0x80000000));
    }
};

Scene& scene()
{
    // Built on the first call, ahead of that caller's timing loop; a torus that fails to load ends
    // the program here.
    static Scene instance;
    return instance;
}

enum class EnvForm { adjacency, scan };

void computeEnv(MeshObject& object, EnvForm form)
{
    form == EnvForm::adjacency ? computeEnvCoords(object) : computeEnvCoordsByScan(object);
}

void BM_MeshFrame(benchmark::State& state, EnvForm form)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.clear();
        s.project();
        computeEnv(s.mesh.objects[0], form);
        renderMesh(s.mesh, s.frame, s.depth, 0.5f, 1.0f, 0.5f, true);
        benchmark::DoNotOptimize(s.frame.data());
    }
}
BENCHMARK_CAPTURE(BM_MeshFrame, adjacency, EnvForm::adjacency)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MeshFrame, scan, EnvForm::scan)->Unit(benchmark::kMicrosecond);

void BM_ProjectMesh(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.project();
        benchmark::DoNotOptimize(s.mesh.objects[0].depth.data());
    }
}
BENCHMARK(BM_ProjectMesh)->Unit(benchmark::kMicrosecond);

void BM_ComputeEnvCoords(benchmark::State& state, EnvForm form)
{
    Scene& s = scene();
    // Projected once, untimed, so both forms work on a posed mesh and only their own cost is
    // counted.
    s.project();
    for (auto _ : state) {
        computeEnv(s.mesh.objects[0], form);
        benchmark::DoNotOptimize(s.mesh.objects[0].u.data());
    }
}
BENCHMARK_CAPTURE(BM_ComputeEnvCoords, adjacency, EnvForm::adjacency)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComputeEnvCoords, scan, EnvForm::scan)->Unit(benchmark::kMicrosecond);

// Drawing alone, over a sweep of projections prepared beforehand.
void BM_RenderMesh(benchmark::State& state, bool useTexture)
{
    Scene& s = scene();
    constexpr int poses = 64;
    std::vector<Mesh> posed;
    for (int i = 0; i < poses; ++i) {
        s.project();
        computeEnvCoords(s.mesh.objects[0]);
        // Stores a copy, since the next project() overwrites the shared mesh. The 64 poses lie 3
        // steps apart.
        posed.push_back(s.mesh);
    }
    int pose = 0;
    for (auto _ : state) {
        s.clear();
        renderMesh(posed[pose], s.frame, s.depth, 0.5f, 1.0f, 0.5f, useTexture);
        pose = (pose + 1) % poses;
        benchmark::DoNotOptimize(s.frame.data());
    }
}
BENCHMARK_CAPTURE(BM_RenderMesh, textured, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderMesh, flat, false)->Unit(benchmark::kMicrosecond);

}  // namespace

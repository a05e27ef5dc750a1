// Per-frame cost of ordering a tunnel's draw list for one camera (culling, grouping,
// sorting), which must allocate nothing once warm, and of building the primitive meshes a
// piece is laid from (done once per shape thanks to the mesh cache).

#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "AllocCounter.h"
#include "platform/render/RenderQueue.h"

namespace {

using namespace platform;

// A tunnel-like list: walls, ribs and strips sharing a few meshes and materials, one in ten
// items transparent, about half of them behind the camera or past the fog.
struct TunnelList {
    explicit TunnelList(int count) {
        meshes.push_back({});
        meshes.push_back({true, BuildBox().ComputeBounds()});
        meshes.push_back({true, BuildTube({4, 9, 10, 65, 45, false}).ComputeBounds()});
        meshes.push_back({true, BuildTube({4, 8.4f, 9.05f, 0.7f, 45, true}).ComputeBounds()});
        meshes.push_back({true, BuildSphere().ComputeBounds()});
        materials.resize(6);
        materials[5].transparent = true;
        for (int i = 0; i < count; ++i) {
            const float z = -200.0f + 600.0f * static_cast<float>(i) / static_cast<float>(count);
            const auto mesh = static_cast<std::uint32_t>(1 + i % 4);
            const Material* material =
                &materials[static_cast<std::size_t>(i % 10 == 0 ? 5 : i % 5)];
            const glm::vec3 p{static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 5) - 2.0f,
                              z};
            items.push_back({{mesh}, material, glm::translate(glm::mat4(1.0f), p)});
        }
        camera.params.farClip = 300;
    }

    std::vector<MeshInfo> meshes;
    std::vector<Material> materials;
    std::vector<DrawItem> items;
    CameraView camera;
};

void BM_RenderQueueBuild(benchmark::State& state) {
    TunnelList list(static_cast<int>(state.range(0)));
    RenderQueue queue;
    queue.Build(list.camera, {1280, 720}, list.items, list.meshes); // warm the vectors
    bench::AllocationScope allocations(state);
    for (auto _ : state) {
        queue.Build(list.camera, {1280, 720}, list.items, list.meshes);
        benchmark::DoNotOptimize(queue.Instances().data());
    }
    state.counters["drawn"] = static_cast<double>(queue.OpaqueCount() + queue.TransparentCount());
    state.counters["batches"] =
        static_cast<double>(queue.Opaque().size() + queue.Transparent().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderQueueBuild)->Arg(300)->Arg(1000)->Arg(4000);

void BM_BuildTunnelMeshes(benchmark::State& state) {
    bench::AllocationScope allocations(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildTube({8, 9, 10, 65, 22.5f, false}));
        benchmark::DoNotOptimize(BuildTube({24, 8.4f, 9.05f, 0.7f, 0, true}));
        benchmark::DoNotOptimize(BuildSphere(24, 16));
        benchmark::DoNotOptimize(BuildBox());
    }
}
BENCHMARK(BM_BuildTunnelMeshes);

} // namespace

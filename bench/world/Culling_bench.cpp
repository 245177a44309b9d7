// Culling 100,000 boxes against the camera's culling frustum: the box test on every box, and the octree,
// which returns every actor of the nodes the frustum touches (more than the boxes it touches). Both report
// how many actors they return and how many of those are visible by the box test; the visible counts must
// agree, so the octree misses no visible actor.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/world/Actor.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/Octree.h"
#include "engine/world/components/CameraComponent.h"
#include "platform/gpu/Gpu.h"

namespace
{
constexpr std::size_t BoxCount = 100000;
constexpr float WorldSize = 200000.0f;

struct CullingScene
{
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<BoxBounds> boxes;
    std::unique_ptr<Octree> octree;
    CommonUtilities::Frustum<float> frustum;
};

const CullingScene& Scene100k()
{
    static const CullingScene scene = []
    {
        CullingScene s;
        // The culling projection takes the client size from the graphics engine: a headless one of that size.
        GraphicsEngine::GetInstance().InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 1600, 900, false);
        Actor camera;
        camera.transform.SetPosition({0, 500, -20000});
        s.frustum =
            camera.EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, 1600u, 900u)->GetFrustum();
        // The device was only needed for the client size. Left running, it would carry into the other
        // benchmarks of this program: the spawn benchmark would then upload every level it spawns.
        GraphicsEngine::GetInstance().Shutdown();
        s.octree = std::make_unique<Octree>(CommonUtilities::Vector3<float>{WorldSize, 20000, WorldSize},
                                            CommonUtilities::Vector3<float>{0, 0, 0});
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-WorldSize / 2 + 500, WorldSize / 2 - 500);
        std::uniform_real_distribution<float> height(-9000, 9000);
        std::uniform_real_distribution<float> extent(20, 400);
        for (std::size_t i = 0; i < BoxCount; ++i)
        {
            const CommonUtilities::Vector3<float> center{position(random), height(random), position(random)};
            const CommonUtilities::Vector3<float> size{extent(random), extent(random), extent(random)};
            s.actors.push_back(std::make_unique<Actor>());
            s.boxes.push_back({center - size / 2.0f, center + size / 2.0f});
            auto object = std::make_shared<GridObject3D>(GridObject3D{s.actors.back().get(), center, size});
            if (!s.octree->GetRoot().Insert(object))
            {
                s.octree->GetRoot().objects.push_back(object);
            }
        }
        return s;
    }();
    return scene;
}

void BM_IntersectsFrustum100kBoxes(benchmark::State& state)
{
    const CullingScene& scene = Scene100k();
    std::size_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const BoxBounds& box : scene.boxes)
        {
            visible += IntersectsFrustum(scene.frustum, box) ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["returned"] = static_cast<double>(visible);
    state.counters["visible"] = static_cast<double>(visible);
    state.counters["ns_per_box"] =
        benchmark::Counter(static_cast<double>(BoxCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntersectsFrustum100kBoxes)->Unit(benchmark::kMicrosecond);

void BM_OctreeCulledActors100kBoxes(benchmark::State& state)
{
    const CullingScene& scene = Scene100k();
    std::vector<Actor*> kept;
    for (auto _ : state)
    {
        kept = scene.octree->GetCulledActors(scene.frustum);
        benchmark::DoNotOptimize(kept.data());
    }
    std::unordered_map<const Actor*, std::size_t> boxOf;
    for (std::size_t i = 0; i < scene.actors.size(); ++i)
    {
        boxOf.emplace(scene.actors[i].get(), i);
    }
    std::size_t visible = 0;
    for (const Actor* actor : kept)
    {
        visible += IntersectsFrustum(scene.frustum, scene.boxes[boxOf.at(actor)]) ? 1 : 0;
    }
    state.counters["returned"] = static_cast<double>(kept.size());
    state.counters["visible"] = static_cast<double>(visible);
    state.counters["ns_per_box"] =
        benchmark::Counter(static_cast<double>(BoxCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OctreeCulledActors100kBoxes)->Unit(benchmark::kMicrosecond);
}  // namespace

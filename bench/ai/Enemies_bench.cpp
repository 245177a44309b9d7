// The enemies' frame on lv02's navigation graph: 50 enemies (attacking and fleeing) running their trees,
// actions and movement against a player for 600 frames, in a real physics scene, per enemy per frame.
// Beside it, the tree tick alone against a plain function that makes the same decisions on the same
// inputs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPhysics.h"
#include "bench/KeepFreedMemory.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/PositionsImportResult.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Timer.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/RigidActorDesc.h"
#include "game/gameplay/ActorTagSetup.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/ai/bt/BT_Node.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr int EnemyCount = 50;
constexpr int FrameCount = 600;
constexpr float Frame = 1.0f / 60.0f;

// lv02's navigation graph, physics scene with a floor under it, a player and 50 enemies spread over the
// graph's nodes.
class EnemyLevel
{
public:
    EnemyLevel()
    {
        EngineAssetRoot = KIV_ASSET_DIR;
        physics = KivBench::StartPhysics();
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::TagQueryService>());
        scene = std::make_unique<Scene>();
        scene->Clear();
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene.get();
        Kiv::InstallGameplayHooks();
        AIRandom::UseFixedSeed(5);

        PositionsImportResult mesh;
        ModelImporter::ImportPositions(ResolveAssetPath("Levels/lv02/lv02_NavMesh.fbx"), mesh, true);
        NavigationGraph& graph = *scene->GetNavigationGraph();
        graph.Build(mesh);
        nodes = graph.nodes.size();
        if (nodes == 0)
        {
            return;
        }
        Vec3 low = graph.nodes.front()->centre;
        Vec3 high = low;
        for (const auto& node : graph.nodes)
        {
            low = {std::min(low.x, node->centre.x), std::min(low.y, node->centre.y),
                   std::min(low.z, node->centre.z)};
            high = {std::max(high.x, node->centre.x), std::max(high.y, node->centre.y),
                    std::max(high.z, node->centre.z)};
        }
        Kiv::RigidActorDesc floor;
        floor.actorType = PhysXActorType::Static;
        floor.geometryType = PhysXGeometryType::Box;
        floor.pose = CommonUtilities::Matrix4x4<float>::CreateTranslation(
            {(low.x + high.x) * 0.5f, low.y - 50.0f, (low.z + high.z) * 0.5f});
        floor.boxHalfExtents = {(high.x - low.x) * 0.5f + 500.0f, 50.0f, (high.z - low.z) * 0.5f + 500.0f};
        physics->CreateRigidActor(floor);

        const Vec3 centre = graph.nodes[graph.nodes.size() / 2]->centre;
        Spawn({"player"}, centre);
        for (int i = 0; i < EnemyCount; ++i)
        {
            const Vec3 at = graph.nodes[(static_cast<std::size_t>(i) * 7919) % graph.nodes.size()]->centre;
            enemies.push_back(Spawn({"enemy", i % 3 == 2 ? "fleeingenemy" : "attackingenemy"}, at));
        }
    }
    ~EnemyLevel()
    {
        Kiv::SetGameplayHooks({});
        scene.reset();
        Kiv::ServiceRegistry::Clear();
        ModelImporter::Shutdown();
    }

    Actor* Spawn(std::vector<std::string> tags, const Vec3& at)
    {
        auto* actor = new Actor();
        actor->transform.SetPosition(at);
        scene->AddActor(actor);
        actor->SetTags(std::move(tags));
        ApplyActorTagRules(*actor);
        return actor;
    }

    Kiv::PhysicsInterface* physics = nullptr;
    std::unique_ptr<Scene> scene;
    std::vector<Actor*> enemies;
    std::size_t nodes = 0;
};

// The whole enemy frame, as the game runs it: physics step, then the scene's update, whose AI manager
// runs every enemy's tree (twice), action, movement and animation, and its capsule.
void BM_EnemiesOnLv02Graph(benchmark::State& state)
{
    std::int64_t moves = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto level = std::make_unique<EnemyLevel>();
        if (level->nodes == 0)
        {
            state.SkipWithError("lv02's navigation mesh gave no graph");
            return;
        }
        auto clock = std::chrono::steady_clock::time_point{};
        state.ResumeTiming();
        for (int frame = 0; frame < FrameCount; ++frame)
        {
            clock += std::chrono::microseconds(16667);
            Kiv::Engine::GetInstance().GetTimer()->Update(clock);
            level->physics->Step(Frame);
            level->scene->Update(Frame);
        }
        state.PauseTiming();
        for (Actor* enemy : level->enemies)
        {
            moves += enemy->GetComponent<AIBehaviourCore>()->request.kind == AIRequestKind::Move ? 1 : 0;
        }
        level.reset();
        state.ResumeTiming();
    }
    state.counters["per_enemy_frame_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * EnemyCount * FrameCount,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["moving_at_end"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EnemiesOnLv02Graph)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the attacking tree decides on, per enemy: one enemy in four is in combat away from its home (it
// walks home), the others wait to patrol. There is no player, scene or physics, so the figure is the
// tree's own walk with its leaves' reads.
struct Inputs
{
    bool inCombat;
    float homeDistance;
};

Inputs InputsFor(int enemy)
{
    const bool inCombat = enemy % 4 == 3;
    return {inCombat, inCombat ? 900.0f : 100.0f};
}

// 50 attacking trees, 600 ticks each.
void BM_AttackingTreeTick(benchmark::State& state)
{
    std::int64_t decisions = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::unique_ptr<Actor>> owners;
        std::vector<std::unique_ptr<BehaviourTree>> trees;
        EngineAssetRoot = KIV_ASSET_DIR;
        for (int i = 0; i < EnemyCount; ++i)
        {
            owners.push_back(std::make_unique<Actor>());
            auto* brain = owners.back()->AddComponent<AIBehaviourCore>();
            owners.back()->AddComponent<AIAction>();
            brain->LoadBehaviourTree(1);
            const Inputs in = InputsFor(i);
            brain->inCombat = in.inCombat;
            owners.back()->transform.SetPosition({in.homeDistance, 0.0f, 0.0f});
        }
        state.ResumeTiming();
        for (int tick = 0; tick < FrameCount; ++tick)
        {
            for (int i = 0; i < EnemyCount; ++i)
            {
                BehaviourTree& tree =
                    owners[static_cast<std::size_t>(i)]->GetComponent<AIBehaviourCore>()->GetTree();
                tree.deltaTime = Frame;
                decisions += static_cast<std::int64_t>(tree.root->Tick());
            }
        }
    }
    state.counters["decisions"] = static_cast<double>(decisions) / static_cast<double>(state.iterations());
    state.counters["per_tick_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * EnemyCount * FrameCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttackingTreeTick)->Unit(benchmark::kMillisecond);

// The same decisions written as a function: the branch that the tree takes with these inputs.
void BM_AttackingPlainFunction(benchmark::State& state)
{
    std::int64_t decisions = 0;
    for (auto _ : state)
    {
        std::vector<float> waits(EnemyCount, 0.0f);
        for (int tick = 0; tick < FrameCount; ++tick)
        {
            for (int i = 0; i < EnemyCount; ++i)
            {
                const Inputs in = InputsFor(i);
                float& wait = waits[static_cast<std::size_t>(i)];
                BT_Status result = BT_Status::Failure;
                // No player: not nearby. In combat away from home: walking home.
                if (in.inCombat && !(in.homeDistance < 500.0f))
                {
                    result = BT_Status::Running;
                }
                else
                {
                    wait += Frame;
                    if (wait > 10.0f)
                    {
                        wait = 0.0f;
                        // The patrol fails without a graph.
                    }
                    result = BT_Status::Failure;
                }
                decisions += static_cast<std::int64_t>(result);
                benchmark::DoNotOptimize(wait);
            }
        }
    }
    state.counters["decisions"] = static_cast<double>(decisions) / static_cast<double>(state.iterations());
    state.counters["per_tick_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * EnemyCount * FrameCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttackingPlainFunction)->Unit(benchmark::kMillisecond);
}  // namespace

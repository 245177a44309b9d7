// Spawning the 5 MB level of the level-reading benchmark (records to live scene), per actor: lights, meshes
// from the mesh library, triangle-mesh bodies cooked into a fresh physics scene (the cooked-mesh cache
// emptied as before every level), scripts, the octree. The baseline builds the same actors with the same
// component types, uninitialised: what remains is the work the components do to come alive.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "GeneratedLevel.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"

namespace
{
struct SpawnFixture
{
    std::vector<ActorRecord> records;
    std::vector<ActorRecord> withoutBodies;
    Kiv::PhysicsInterface* physics = nullptr;
    Kiv::NodeScriptManager* scripts = nullptr;

    SpawnFixture()
    {
        // The generated level names 40 rock models; the sample crate stands in for each of them, under the
        // names the mesh component ("Meshes/Rocks/SM_Rock_N") and the body ("...SM_Rock_N.fbx") ask for.
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "kiv_world_bench_assets";
        std::filesystem::create_directories(root / "Meshes" / "Rocks");
        for (int i = 0; i < 40; ++i)
        {
            const std::string name = "SM_Rock_" + std::to_string(i);
            for (const std::string& file : {name, name + ".fbx"})
            {
                std::filesystem::copy_file(std::filesystem::path(KIV_ASSET_DIR) / "Meshes" / "SM_Crate.fbx",
                                           root / "Meshes" / "Rocks" / file,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        records = LevelLoader::Get().LoadLevelFile(GeneratedLevel().string(), nullptr);
        EngineAssetRoot = root;
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
        physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
        physics->Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->LoadDefaults();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::NodeScriptManager>());
        scripts = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    }

    const std::vector<ActorRecord>& WithoutBodies()
    {
        if (withoutBodies.empty())
        {
            withoutBodies = records;
            for (ActorRecord& record : withoutBodies)
            {
                std::erase_if(record.components,
                              [](const auto& component) { return component->kind == PhysXBodyKind; });
            }
        }
        return withoutBodies;
    }

    // As before a level load: the cooked meshes dropped, the level's physics scene made afresh.
    void FreshPhysics() const
    {
        RigidBodyComponent::GetMeshCache().Clear();
        physics->DestroyScene("Bench");
        physics->CreateScene("Bench");
        physics->SetActiveScene("Bench");
    }
};

SpawnFixture& Fixture()
{
    static SpawnFixture fixture;
    return fixture;
}

// Argument 1: the whole level; 0: the level without its PhysX records, to show the bodies' share.
void BM_SpawnLevelActors(benchmark::State& state)
{
    SpawnFixture& fixture = Fixture();
    const std::vector<ActorRecord>& records = state.range(0) == 1 ? fixture.records : fixture.WithoutBodies();
    std::size_t actors = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FreshPhysics();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        LevelLoader::Get().SpawnLevelActors(records, scene.get(), nullptr);
        state.PauseTiming();
        actors = scene->GetActors().size();
        fixture.scripts->Clear();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["actors"] = static_cast<double>(actors);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(actors));
}
BENCHMARK(BM_SpawnLevelActors)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same actors, tags and component types, left uninitialised.
void BM_ActorsWithoutComponentWork(benchmark::State& state)
{
    SpawnFixture& fixture = Fixture();
    std::size_t actors = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        // Tagged actors join the current scene's lists, as the spawner's do in the scene it fills.
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene.get();
        state.ResumeTiming();
        for (const ActorRecord& record : fixture.records)
        {
            auto* actor = new Actor();
            actor->transform = record.transform;
            actor->archetype = record.archetype;
            actor->SetTags(std::vector<std::string>(record.tags.begin(), record.tags.end()));
            for (const auto& component : record.components)
            {
                switch (component->kind)
                {
                    case StaticMeshKind:
                        actor->AddComponent<MeshComponent>();
                        break;
                    case PointLightKind:
                        actor->AddComponent<LightComponent>();
                        break;
                    case PhysXBodyKind:
                        actor->AddComponent<RigidBodyComponent>();
                        break;
                    case NodeScriptKind:
                        actor->AddComponent<NodeScriptComponent>();
                        break;
                    default:
                        break;
                }
            }
            scene->AddActor(actor);
        }
        state.PauseTiming();
        actors = scene->GetActors().size();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["actors"] = static_cast<double>(actors);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(actors));
}
BENCHMARK(BM_ActorsWithoutComponentWork)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

/*
 * Builds and drives the small level that the object tests run in. SetUp adds a scene and the
 * progress services to the physics world, and the spawn helpers then put actors into that scene.
 * Frame advances both together, physics first, so a trigger contact from a step is known when the
 * scene updates. The scene is owned here, while the managers are reached through plain pointers
 * into the service registry.
 */
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

#include <cstdlib>
#include <filesystem>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/level/LevelLoader.h"
#include "game/gameplay/ActorTagSetup.h"

namespace LevelObjectsTest
{
void LevelObjectsWorld::SetUp()
{
    PhysicsWorld::SetUp();
    // KIV_SOURCE_DIR must be set in the environment, because a path cannot be built from a null
    // pointer.
    EngineAssetRoot = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
    ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
    scene = std::make_unique<Scene>();
    auto provider = std::make_unique<Kiv::SceneProvider>();
    provider->scene = scene.get();
    Kiv::ServiceRegistry::Register(std::move(provider));
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CollectibleManager>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CrewmateManager>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CheckpointManager>());
    Kiv::ServiceRegistry::Register(std::make_unique<DialogueController>());
    // The registry took ownership above, so these pointers hold only while the services stay
    // registered.
    levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    collectibles = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    dialogues = Kiv::ServiceRegistry::Get<DialogueController>();
    levels->SetLevelIndex(Kiv::LevelManager::FindLevelIndex("lv02"));
    ASSERT_EQ(levels->GetCurrentLevelName(), "lv02");
}

void LevelObjectsWorld::TearDown()
{
    // The actors' components end their subscriptions and bodies before the services go.
    scene.reset();
    PhysicsWorld::TearDown();
}

Actor& LevelObjectsWorld::Spawn(std::vector<std::string> tags, const Vec3& position, bool applyTagRules)
{
    // The scene owns the actor from AddActor on, so the returned reference ends with scene.reset()
    // in TearDown.
    auto* actor = new Actor();
    scene->AddActor(actor);
    actor->scale = {1.0f, 1.0f, 1.0f};
    actor->isStatic = false;
    actor->transform.SetPosition(position);
    actor->SetTags(std::move(tags));
    if (applyTagRules)
    {
        ApplyActorTagRules(*actor);
        // Bodies the rules add are made where the actor stands.
        actor->isStatic = false;
    }
    return *actor;
}

Actor& LevelObjectsWorld::SpawnPlayer(const Vec3& foot)
{
    Actor& actor = Spawn({"player"}, foot, false);
    auto* capsule = actor.AddComponent<PhysXCharacterControllerComponent>();
    capsule->CreateController(20.0f, 140.0f, 20.0f, 65.0f, true, "");
    capsule->SetFootPosition(foot);
    actor.isStatic = true;  // not updated: the test places it
    player = &actor;
    return actor;
}

void LevelObjectsWorld::MovePlayer(const Vec3& foot)
{
    // The player's actor is not updated, so its transform and its capsule are both moved by hand
    // to stay together.
    player->transform.SetPosition(foot);
    player->GetComponent<PhysXCharacterControllerComponent>()->SetFootPosition(foot);
}

Actor& LevelObjectsWorld::SpawnFloor(float y, float halfSize)
{
    // The box is 100 high, so its centre lies 50 below the top: y = 0 gives a box from -100 to 0.
    Actor& floor = Spawn({"floor"}, {0.0f, y - 50.0f, 0.0f}, false);
    floor.isStatic = true;
    AddBox(PhysXActorType::Static, {0.0f, y - 50.0f, 0.0f}, {halfSize, 50.0f, halfSize}, &floor);
    return floor;
}

void LevelObjectsWorld::Frame(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Step();
        scene->Update(FrameSeconds);
    }
}
}  // namespace LevelObjectsTest

/*
 * Sets up a small running level that enemy tests fill with actors and step frame by frame. SetUp
 * has to come first, since it creates the scene the Add methods put their actors into. AddFloor,
 * AddWall, AddPlayer and AddEnemy start from AddMarker, then add a collision box or components.
 * RunFrames moves the clock by a fixed amount, so the timer does not follow real time.
 */
#include "tests/game/gameplay/ai/EnemyWorld.h"

#include <cmath>
#include <cstdlib>

#include "engine/assets/AssetRoots.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Timer.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/level/GameplayHooks.h"
#include "game/gameplay/ActorTagSetup.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/game/gameplay/ai/NavigationGrid.h"

void EnemyWorld::SetUp()
{
    PhysicsWorld::SetUp();
    // KIV_SOURCE_DIR must be set: getenv returns null without it, and a path cannot be built from
    // null.
    EngineAssetRoot = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::TagQueryService>());
    ownedScene = std::make_unique<Scene>();
    scene = ownedScene.get();
    scene->Clear();  // its AI manager and an empty navigation graph
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene;
    Kiv::InstallGameplayHooks();
    clock = std::chrono::steady_clock::time_point{};
    // Gives the timer its starting point, from which the first step in RunFrames is measured.
    Kiv::Engine::GetInstance().GetTimer()->Update(clock);
}

void EnemyWorld::TearDown()
{
    Kiv::SetGameplayHooks({});
    // The provider holds a plain pointer, so it is cleared before the scene is destroyed.
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = nullptr;
    ownedScene.reset();
    scene = nullptr;
    PhysicsWorld::TearDown();
}

Actor& EnemyWorld::AddMarker(std::vector<std::string> tags, const Vec3& position)
{
    auto* actor = new Actor();
    actor->scale = {1, 1, 1};
    actor->transform.SetPosition(position);
    scene->AddActor(actor);
    actor->SetTags(std::move(tags));
    return *actor;
}

Actor& EnemyWorld::AddFloor(float minX, float maxX, float minZ, float maxZ)
{
    Actor& floor = AddMarker({"floor"}, {});
    // Centre and half extent come from the two edges: x from -100 to 300 gives centre 100 and half
    // extent 200. The actor itself stays at the origin.
    AddBox(PhysXActorType::Static, {(minX + maxX) * 0.5f, -50.0f, (minZ + maxZ) * 0.5f},
           {(maxX - minX) * 0.5f, 50.0f, (maxZ - minZ) * 0.5f}, &floor);
    return floor;
}

Actor& EnemyWorld::AddWall(const Vec3& centre, const Vec3& halfExtents)
{
    Actor& wall = AddMarker({"wall"}, centre);
    // The box goes exactly where it is told: to stand on a floor at 0, centre.y must equal
    // halfExtents.y.
    AddBox(PhysXActorType::Static, centre, halfExtents, &wall);
    return wall;
}

void EnemyWorld::BuildGraph(float minX, float maxX, float minZ, float maxZ, float cell,
                            const std::vector<std::array<float, 4>>& holes)
{
    BuildNavigationGrid(*scene->GetNavigationGraph(), minX, maxX, minZ, maxZ, cell, holes);
}

Actor& EnemyWorld::AddPlayer(const Vec3& foot)
{
    Actor& player = AddMarker({"player"}, foot);
    player.archetype = ActorArchetype::Player;
    player.isStatic = false;
    player.AddComponent<PlayerStateComponent>();
    player.AddComponent<PhysXCharacterControllerComponent>()->CreateController(20.0f, 140.0f, 20.0f, 65.0f,
                                                                               true, "");
    return player;
}

Actor& EnemyWorld::AddEnemy(std::vector<std::string> tags, const Vec3& foot)
{
    Actor& enemy = AddMarker(std::move(tags), foot);
    ApplyActorTagRules(enemy);
    return enemy;
}

void EnemyWorld::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        physics->Step(Frame);
        // A sixtieth of a second rounded up to whole microseconds; 60 frames add up to 1.00002 s.
        clock += std::chrono::microseconds(16667);
        Kiv::Engine::GetInstance().GetTimer()->Update(clock);
        scene->Update(Frame);
    }
}

void EnemyWorld::Teleport(Actor& actor, const Vec3& foot)
{
    actor.transform.SetPosition(foot);
    if (auto* controller = actor.GetComponent<PhysXCharacterControllerComponent>())
    {
        // The capsule is moved along with the transform, so that the two agree.
        controller->SetFootPosition(foot);
    }
}

AIBehaviourCore& EnemyWorld::Brain(Actor& enemy)
{
    // The actor must already have this component, as the result is dereferenced unchecked.
    return *enemy.GetComponent<AIBehaviourCore>();
}

float EnemyWorld::FlatDistance(const Actor& a, const Actor& b)
{
    const Vec3 d = b.transform.GetPosition() - a.transform.GetPosition();
    // Height is ignored: (0, 0, 0) and (3, 50, 4) are 5 apart.
    return std::sqrt(d.x * d.x + d.z * d.z);
}
